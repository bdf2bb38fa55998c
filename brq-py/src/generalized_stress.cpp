// `GeneralizedStress`: a CONTRG definition (id, bar, coefficient variation, title).
#include <string>

#include "brq_py/study.hpp"
#include "py_values.hpp"
#include "value_text.hpp"

namespace brasquel {

namespace {

using StressBox = Box<PyGeneralizedStress>;

constexpr Signature kStressNew{
    "GeneralizedStress", {req("id"), req("bar"), req("variation"), opt("name", "None")}};
PyGeneralizedStress make_stress(const Args& a) {
  PyGeneralizedStress stress;
  stress.id = a.i64(0);
  stress.bar = a.i64(1);
  {
    const Borrowed<brq_model::ContrgVariation> variation = a.with_note(2, [](PyObject* object) {
      return borrow_instance<brq_model::ContrgVariation>(object, contrg_variation_class());
    });
    stress.variation = *variation;
  }
  stress.name = a.opt_str(3);
  return stress;
}

Ref get_id(const PyGeneralizedStress& s) { return values::i64(s.id); }
Ref get_bar(const PyGeneralizedStress& s) { return values::i64(s.bar); }
Ref get_name(const PyGeneralizedStress& s) { return values::opt_text(s.name); }
Ref get_variation(const PyGeneralizedStress& s) { return make_contrg_variation(s.variation); }

constexpr Signature kCoeffsAt{"coeffs_at", {req("xx")}};
Ref coeffs_at(StressBox& self, const Args& a) {
  SharedAccess access(self.flag);
  const double xx = a.f64(0);
  return values::f64_list(self.value.variation.at(xx));
}

constexpr Signature kKind{"kind", {}};
Ref kind(StressBox& self, const Args& /*a*/) {
  SharedAccess access(self.flag);
  return values::text(self.value.variation.kind_name());
}

Ref repr(const PyGeneralizedStress& s) {
  return values::text("GeneralizedStress(id=" + std::to_string(s.id) +
                      ", bar=" + std::to_string(s.bar) + ", name=" + optional_text(s.name) +
                      ", variation=" + s.variation.kind_name() + ")");
}

constexpr const char* kStressDoc =
    "A generalized-stress definition (`brasquel.GeneralizedStress`), the legacy CONTRG request: a\n"
    "weighted sum `cfn\u00b7N + cfty\u00b7Ty + cftz\u00b7Tz + cfmx\u00b7Mx + cfmy\u00b7My + cfmz\u00b7Mz + cst` on one bar,\n"
    "its coefficients varying along the bar as a `brasquel.ContrgVariation` (CTE, VAR LIN, VAR PARA).";

constexpr const char* kCoeffsAtDoc =
    "The seven coefficients of its variation at relative abscissa `xx` (as "
    "`ContrgVariation.at`).";

PyGetSetDef* stress_getters() {
  static PyGetSetDef table[] = {
      property<PyGeneralizedStress, get_id>("id", "CONTRG number / id."),
      property<PyGeneralizedStress, get_bar>("bar", "Bar the coefficients apply to."),
      property<PyGeneralizedStress, get_name>("name", "Optional title."),
      property<PyGeneralizedStress, get_variation>("variation",
                                                   "The along-bar coefficient variation."),
      PyGetSetDef{nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  return table;
}

PyMethodDef* stress_methods() {
  static PyMethodDef table[] = {
      method<PyGeneralizedStress, coeffs_at, kCoeffsAt>(kCoeffsAtDoc),
      method<PyGeneralizedStress, kind, kKind>(
          "The along-bar variation name (`\"cte\"` / `\"lin\"` / `\"para\"`)."),
      PyMethodDef{nullptr, nullptr, 0, nullptr},
  };
  return table;
}

void describe_stress(std::vector<PyType_Slot>& slots, PyType_Spec& spec) {
  describe_box<PyGeneralizedStress>(slots, spec, make_doc(kStressNew, kStressDoc, false));
  spec.flags &= ~static_cast<unsigned int>(Py_TPFLAGS_DISALLOW_INSTANTIATION);
  slots.push_back({Py_tp_new, reinterpret_cast<void*>(
                                  &constructor<PyGeneralizedStress, make_stress, kStressNew>)});
  slots.push_back({Py_tp_getset, stress_getters()});
  slots.push_back({Py_tp_methods, stress_methods()});
  slots.push_back(text_slot<PyGeneralizedStress, repr>(Py_tp_repr));
}

}  // namespace

ClassDef& generalized_stress_class() {
  static ClassDef def{"GeneralizedStress", false, &describe_stress};
  return def;
}

}  // namespace brasquel
