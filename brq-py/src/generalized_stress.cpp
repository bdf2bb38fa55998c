// `GeneralizedStress`: a CONTRG definition (id, bar, coefficient variation, title).
#include <string>

#include "brq_py/study.hpp"
#include "py_values.hpp"
#include "value_text.hpp"

namespace brasquel {

namespace {

PyGeneralizedStress make_stress(std::int64_t id, std::int64_t bar,
                                brq_model::ContrgVariation variation,
                                std::optional<std::string> name) {
  return PyGeneralizedStress{id, bar, std::move(variation), std::move(name)};
}
constexpr Method kStressNew{
    Sig{"GeneralizedStress", i64("id"), i64("bar"),
        instance_copy<brq_model::ContrgVariation, contrg_variation_class>("variation"),
        opt_str("name")},
    &make_stress};

Ref get_id(const PyGeneralizedStress& s) { return values::i64(s.id); }
Ref get_bar(const PyGeneralizedStress& s) { return values::i64(s.bar); }
Ref get_name(const PyGeneralizedStress& s) { return values::opt_text(s.name); }
Ref get_variation(const PyGeneralizedStress& s) { return make_contrg_variation(s.variation); }

Ref coeffs_at(const PyGeneralizedStress& self, double xx) {
  return values::f64_list(self.variation.at(xx));
}
constexpr Method kCoeffsAt{
    Sig{"coeffs_at", f64("xx")}, &coeffs_at,
    "The seven coefficients of its variation at relative abscissa `xx` (as `ContrgVariation.at`)."};

Ref kind(const PyGeneralizedStress& self) { return values::text(self.variation.kind_name()); }
constexpr Method kKind{Sig{"kind"}, &kind,
                       "The along-bar variation name (`\"cte\"` / `\"lin\"` / `\"para\"`)."};

Ref repr(const PyGeneralizedStress& s) {
  return values::text("GeneralizedStress(id=" + std::to_string(s.id) +
                      ", bar=" + std::to_string(s.bar) + ", name=" + optional_text(s.name) +
                      ", variation=" + s.variation.kind_name() + ")");
}

ClassSpec stress_spec() {
  return {.name = "GeneralizedStress",
          .doc = "A generalized-stress definition (`brasquel.GeneralizedStress`), the legacy CONTRG request: a\n"
                 "weighted sum `cfn\u00b7N + cfty\u00b7Ty + cftz\u00b7Tz + cfmx\u00b7Mx + cfmy\u00b7My + cfmz\u00b7Mz + cst` on one bar,\n"
                 "its coefficients varying along the bar as a `brasquel.ContrgVariation` (CTE, VAR LIN, VAR PARA).",
          .init = constructor<PyGeneralizedStress, kStressNew>(),
          .methods = {reader<PyGeneralizedStress, kCoeffsAt>(),
                      reader<PyGeneralizedStress, kKind>()},
          .getters = {property<PyGeneralizedStress, get_id>("id", "CONTRG number / id."),
                      property<PyGeneralizedStress, get_bar>("bar",
                                                             "Bar the coefficients apply to."),
                      property<PyGeneralizedStress, get_name>("name", "Optional title."),
                      property<PyGeneralizedStress, get_variation>(
                          "variation", "The along-bar coefficient variation.")},
          .slots = {repr_slot<PyGeneralizedStress, repr>()}};
}

}  // namespace

ClassDef& generalized_stress_class() { return class_def<PyGeneralizedStress, stress_spec>(); }

}  // namespace brasquel
