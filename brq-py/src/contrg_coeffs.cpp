// `contrg_coeffs`: the CONTRG coefficients at an abscissa, the variation given as plain lists.
#include <optional>

#include "brq_py/functions.hpp"
#include "brq_py/study.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

class ContrgCoeffsError : public TextError {
 public:
  using TextError::TextError;
};

constexpr Signature kContrgCoeffs{
    "contrg_coeffs", {req("xi"), req("or_"), opt("ex", "None"), opt("mi", "None")}};
Ref contrg_coeffs(const Args& a) {
  const double xi = a.f64(0);
  const brq_model::ContrgStation or_ = a.f64_array<7>(1);
  const auto ex = a.opt_f64_array<7>(2);
  const auto mi = a.opt_f64_array<7>(3);
  using Variation = brq_model::ContrgVariation;
  if (mi && !ex) throw ContrgCoeffsError("contrg_coeffs: PARA needs both 'mi' and 'ex'");
  const Variation variation = mi   ? Variation{Variation::Para{or_, *mi, *ex}}
                              : ex ? Variation{Variation::Lin{or_, *ex}}
                                   : Variation{Variation::Cte{or_}};
  return values::f64_list(variation.at(xi));
}

constexpr const char* kContrgCoeffsDoc =
    "The seven CONTRG coefficients at relative abscissa `xi`: CTE from `or_` alone, VAR LIN from\n"
    "`or_` and `ex`, VAR PARA from `or_`, `mi` and `ex` (`mi` without `ex` raises). Bit-identical to\n"
    "the section machinery's value (`brasquel.ContrgVariation.at`).";

}  // namespace

PyMethodDef* contrg_coeffs_function() {
  static PyMethodDef def = function<contrg_coeffs, kContrgCoeffs>(kContrgCoeffsDoc);
  return &def;
}

}  // namespace brasquel
