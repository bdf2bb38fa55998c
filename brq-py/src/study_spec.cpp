// `StudySpec`: a declared study section (ETUDE) of a bar: bar id, abscissae and a label.
#include <string>

#include "brq_py/study.hpp"
#include "py_values.hpp"
#include "value_text.hpp"

namespace brasquel {

namespace {

using brq_model::StudySection;
StudySection make_spec(std::int64_t bar, brq_model::SectionAbscissa abscissa,
                       std::optional<std::string> name) {
  StudySection spec;
  spec.bar = bar;
  spec.abscissa = std::move(abscissa);
  spec.name = std::move(name);
  return spec;
}
constexpr Method kStudySpecNew{
    Sig{"StudySpec", i64("bar"),
        instance_copy<brq_model::SectionAbscissa, section_abscissa_class>("abscissa"),
        opt_str("name")},
    &make_spec};

Ref get_bar(const StudySection& spec) { return values::i64(spec.bar); }
Ref get_name(const StudySection& spec) { return values::opt_text(spec.name); }
Ref get_abscissa(const StudySection& spec) { return make_section_abscissa(spec.abscissa); }

Ref resolve(const StudySection& self, double length) {
  return values::list_of(self.abscissa.resolve(length), [](const brq_model::AbscissaPoint& p) {
    return values::tuple(values::f64(p.s_abs), values::f64(p.xi));
  });
}
constexpr Method kResolve{
    Sig{"resolve", f64("length")}, &resolve,
    "Resolve the declared abscissae to ordered `(s_abs, xi)` sections for a bar of length "
    "`length`."};

Ref repr(const StudySection& spec) {
  return values::text("StudySpec(bar=" + std::to_string(spec.bar) +
                      ", name=" + optional_text(spec.name) +
                      ", abscissa=" + section_abscissa_repr(spec.abscissa) + ")");
}

ClassSpec study_spec_spec() {
  return {.name = "StudySpec",
          .doc = "A study-section declaration (`brasquel.StudySpec`), the legacy ETUDE request: the bar it lies\n"
                 "on, a `brasquel.SectionAbscissa` (SEUL / SUP / PAS positions) and an optional label echoed into\n"
                 "the output rows. The bar id is not looked up here.",
          .init = constructor<StudySection, kStudySpecNew>(),
          .methods = {reader<StudySection, kResolve>()},
          .getters = {property<StudySection, get_bar>("bar", "Bar id the sections lie on."),
                      property<StudySection, get_name>(
                          "name", "Optional study-section label (echoed into the output rows)."),
                      property<StudySection, get_abscissa>(
                          "abscissa", "Where the sections lie along the bar (a SectionAbscissa).")},
          .slots = {repr_slot<StudySection, repr>()}};
}

}  // namespace

ClassDef& study_spec_class() { return class_def<StudySection, study_spec_spec>(); }

}  // namespace brasquel
