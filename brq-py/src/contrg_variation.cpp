// `ContrgVariation`: how the seven CONTRG coefficients vary along a bar (CTE, VAR LIN, VAR PARA).
#include <string>

#include "brq_py/study.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_model::ContrgVariation;
using VariationBox = Box<ContrgVariation>;

constexpr Signature kCte{"cte", {req("station")}};
Ref make_cte(const Args& a) {
  ContrgVariation::Cte value{a.f64_array<7>(0)};
  return make_contrg_variation(ContrgVariation{value});
}

constexpr Signature kLin{"lin", {req("or_"), req("ex")}};
Ref make_lin(const Args& a) {
  ContrgVariation::Lin value;
  value.or_ = a.f64_array<7>(0);
  value.ex = a.f64_array<7>(1);
  return make_contrg_variation(ContrgVariation{value});
}

constexpr Signature kPara{"para", {req("or_"), req("mi"), req("ex")}};
Ref make_para(const Args& a) {
  ContrgVariation::Para value;
  value.or_ = a.f64_array<7>(0);
  value.mi = a.f64_array<7>(1);
  value.ex = a.f64_array<7>(2);
  return make_contrg_variation(ContrgVariation{value});
}

constexpr Signature kAt{"at", {req("xx")}};
Ref at(VariationBox& self, const Args& a) {
  SharedAccess access(self.flag);
  const double xx = a.f64(0);
  return values::f64_list(self.value.at(xx));
}

constexpr Signature kKind{"kind", {}};
Ref kind(VariationBox& self, const Args& /*a*/) {
  SharedAccess access(self.flag);
  return values::text(self.value.kind_name());
}

Ref repr(const ContrgVariation& value) {
  return values::text(std::string("ContrgVariation.") + value.kind_name() + "(...)");
}

constexpr const char* kVariationDoc =
    "A CONTRG coefficient variation along a bar (`brasquel.ContrgVariation`): CTE (constant), VAR LIN\n"
    "(origin to extremity) or VAR PARA (parabola through origin, mid-span and extremity). A station is\n"
    "seven numbers `[cfn, cfty, cftz, cfmx, cfmy, cfmz, cst]`, the weights of `N..Mz` and a constant.";

constexpr const char* kParaDoc =
    "`VAR PARA` \u2014 the parabola through the origin (`or_`, `xx=0`), mid-span (`mi`, `xx=0.5`) and\n"
    "extremity (`ex`, `xx=1`) stations.";

constexpr const char* kAtDoc =
    "The seven coefficients at relative abscissa `xx`: CTE ignores `xx`; VAR LIN and VAR PARA clamp it\n"
    "to `[0,1]` first.";

PyMethodDef* variation_methods() {
  static PyMethodDef table[] = {
      static_method<make_cte, kCte>("`CTE` \u2014 constant coefficients along the bar."),
      static_method<make_lin, kLin>(
          "`VAR LIN` \u2014 linear interpolation between the origin (`or_`, `xx=0`) and extremity "
          "(`ex`, `xx=1`)."),
      static_method<make_para, kPara>(kParaDoc),
      method<ContrgVariation, at, kAt>(kAtDoc),
      method<ContrgVariation, kind, kKind>(
          "The variation name (`\"cte\"` / `\"lin\"` / `\"para\"`)."),
      PyMethodDef{nullptr, nullptr, 0, nullptr},
  };
  return table;
}

void describe_variation(std::vector<PyType_Slot>& slots, PyType_Spec& spec) {
  describe_box<ContrgVariation>(slots, spec, kVariationDoc);
  slots.push_back({Py_tp_methods, variation_methods()});
  slots.push_back(text_slot<ContrgVariation, repr>(Py_tp_repr));
}

}  // namespace

ClassDef& contrg_variation_class() {
  static ClassDef def{"ContrgVariation", false, &describe_variation};
  return def;
}

Ref make_contrg_variation(brq_model::ContrgVariation value) {
  return make_instance(contrg_variation_class(), std::move(value));
}

}  // namespace brasquel
