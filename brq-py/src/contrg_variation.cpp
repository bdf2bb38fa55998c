// `ContrgVariation`: how the seven CONTRG coefficients vary along a bar (CTE, VAR LIN, VAR PARA).
#include <string>

#include "brq_py/study.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_model::ContrgVariation;
using Station = std::array<double, 7>;

Ref make_cte(const Station& station) {
  return make_contrg_variation(ContrgVariation{ContrgVariation::Cte{station}});
}
constexpr Method kCte{Sig{"cte", f64_array<7>("station")}, &make_cte,
                      "`CTE` \u2014 constant coefficients along the bar."};

Ref make_lin(const Station& or_, const Station& ex) {
  ContrgVariation::Lin value;
  value.or_ = or_;
  value.ex = ex;
  return make_contrg_variation(ContrgVariation{value});
}
constexpr Method kLin{
    Sig{"lin", f64_array<7>("or_"), f64_array<7>("ex")}, &make_lin,
    "`VAR LIN` \u2014 linear interpolation between the origin (`or_`, `xx=0`) and extremity "
    "(`ex`, `xx=1`)."};

Ref make_para(const Station& or_, const Station& mi, const Station& ex) {
  ContrgVariation::Para value;
  value.or_ = or_;
  value.mi = mi;
  value.ex = ex;
  return make_contrg_variation(ContrgVariation{value});
}
constexpr Method kPara{
    Sig{"para", f64_array<7>("or_"), f64_array<7>("mi"), f64_array<7>("ex")}, &make_para,
    "`VAR PARA` \u2014 the parabola through the origin (`or_`, `xx=0`), mid-span (`mi`, `xx=0.5`) and\n"
    "extremity (`ex`, `xx=1`) stations."};

Ref at(const ContrgVariation& self, double xx) { return values::f64_list(self.at(xx)); }
constexpr Method kAt{
    Sig{"at", f64("xx")}, &at,
    "The seven coefficients at relative abscissa `xx`: CTE ignores `xx`; VAR LIN and VAR PARA clamp it\n"
    "to `[0,1]` first."};

Ref kind(const ContrgVariation& self) { return values::text(self.kind_name()); }
constexpr Method kKind{Sig{"kind"}, &kind,
                       "The variation name (`\"cte\"` / `\"lin\"` / `\"para\"`)."};

Ref repr(const ContrgVariation& value) {
  return values::text(std::string("ContrgVariation.") + value.kind_name() + "(...)");
}

ClassSpec variation_spec() {
  return {.name = "ContrgVariation",
          .doc = "A CONTRG coefficient variation along a bar (`brasquel.ContrgVariation`): CTE (constant), VAR LIN\n"
                 "(origin to extremity) or VAR PARA (parabola through origin, mid-span and extremity). A station is\n"
                 "seven numbers `[cfn, cfty, cftz, cfmx, cfmy, cfmz, cst]`, the weights of `N..Mz` and a constant.",
          .methods = {static_method<kCte>(), static_method<kLin>(), static_method<kPara>(),
                      reader<ContrgVariation, kAt>(), reader<ContrgVariation, kKind>()},
          .slots = {repr_slot<ContrgVariation, repr>()}};
}

}  // namespace

ClassDef& contrg_variation_class() { return class_def<ContrgVariation, variation_spec>(); }

Ref make_contrg_variation(brq_model::ContrgVariation value) {
  return make_instance(contrg_variation_class(), std::move(value));
}

}  // namespace brasquel
