// `StudySpec`: a declared study section (ETUDE) of a bar: bar id, abscissae and a label.
#include <string>

#include "brq_py/study.hpp"
#include "py_values.hpp"
#include "value_text.hpp"

namespace brasquel {

namespace {

using brq_model::StudySection;
using SpecBox = Box<StudySection>;

constexpr Signature kStudySpecNew{"StudySpec", {req("bar"), req("abscissa"), opt("name", "None")}};
StudySection make_spec(const Args& a) {
  StudySection spec;
  spec.bar = a.i64(0);
  {
    const Borrowed<brq_model::SectionAbscissa> abscissa = a.with_note(1, [](PyObject* object) {
      return borrow_instance<brq_model::SectionAbscissa>(object, section_abscissa_class());
    });
    spec.abscissa = *abscissa;
  }
  spec.name = a.opt_str(2);
  return spec;
}

Ref get_bar(const StudySection& spec) { return values::i64(spec.bar); }
Ref get_name(const StudySection& spec) { return values::opt_text(spec.name); }
Ref get_abscissa(const StudySection& spec) { return make_section_abscissa(spec.abscissa); }

constexpr Signature kResolve{"resolve", {req("length")}};
Ref resolve(SpecBox& self, const Args& a) {
  SharedAccess access(self.flag);
  const double length = a.f64(0);
  return values::list_of(self.value.abscissa.resolve(length),
                         [](const brq_model::AbscissaPoint& p) {
                           return values::tuple(values::f64(p.s_abs), values::f64(p.xi));
                         });
}

Ref repr(const StudySection& spec) {
  return values::text("StudySpec(bar=" + std::to_string(spec.bar) +
                      ", name=" + optional_text(spec.name) +
                      ", abscissa=" + section_abscissa_repr(spec.abscissa) + ")");
}

constexpr const char* kStudySpecDoc =
    "A study-section declaration (`brasquel.StudySpec`), the legacy ETUDE request: the bar it lies\n"
    "on, a `brasquel.SectionAbscissa` (SEUL / SUP / PAS positions) and an optional label echoed into\n"
    "the output rows. The bar id is not looked up here.";

PyGetSetDef* spec_getters() {
  static PyGetSetDef table[] = {
      property<StudySection, get_bar>("bar", "Bar id the sections lie on."),
      property<StudySection, get_name>(
          "name", "Optional study-section label (echoed into the output rows)."),
      property<StudySection, get_abscissa>("abscissa", "The abscissa specification."),
      PyGetSetDef{nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  return table;
}

PyMethodDef* spec_methods() {
  static PyMethodDef table[] = {
      method<StudySection, resolve, kResolve>(
          "Resolve the declared abscissae to ordered `(s_abs, xi)` sections for a bar of length "
          "`length`."),
      PyMethodDef{nullptr, nullptr, 0, nullptr},
  };
  return table;
}

void describe_spec(std::vector<PyType_Slot>& slots, PyType_Spec& spec) {
  describe_box<StudySection>(slots, spec, make_doc(kStudySpecNew, kStudySpecDoc, false));
  spec.flags &= ~static_cast<unsigned int>(Py_TPFLAGS_DISALLOW_INSTANTIATION);
  slots.push_back(
      {Py_tp_new, reinterpret_cast<void*>(&constructor<StudySection, make_spec, kStudySpecNew>)});
  slots.push_back({Py_tp_getset, spec_getters()});
  slots.push_back({Py_tp_methods, spec_methods()});
  slots.push_back(text_slot<StudySection, repr>(Py_tp_repr));
}

}  // namespace

ClassDef& study_spec_class() {
  static ClassDef def{"StudySpec", false, &describe_spec};
  return def;
}

}  // namespace brasquel
