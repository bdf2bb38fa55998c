// `contrg_coeffs`: the CONTRG coefficients at an abscissa, the variation given as plain lists.
#include <optional>

#include "brq_py/functions.hpp"
#include "brq_py/study.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using Station = brq_model::ContrgStation;

Ref contrg_coeffs(double xi, const Station& or_, const std::optional<Station>& ex,
                  const std::optional<Station>& mi) {
  using Variation = brq_model::ContrgVariation;
  if (mi && !ex) throw TextError("contrg_coeffs: PARA needs both 'mi' and 'ex'");
  const Variation variation = mi   ? Variation{Variation::Para{or_, *mi, *ex}}
                              : ex ? Variation{Variation::Lin{or_, *ex}}
                                   : Variation{Variation::Cte{or_}};
  return values::f64_list(variation.at(xi));
}
constexpr Method kContrgCoeffs{
    Sig{"contrg_coeffs", f64("xi"), f64_array<7>("or_"), opt_f64_array<7>("ex"),
        opt_f64_array<7>("mi")},
    &contrg_coeffs,
    "The seven CONTRG coefficients at relative abscissa `xi`: CTE from `or_` alone, VAR LIN from\n"
    "`or_` and `ex`, VAR PARA from `or_`, `mi` and `ex` (`mi` without `ex` raises). Bit-identical to\n"
    "the section machinery's value (`brasquel.ContrgVariation.at`)."};

}  // namespace

PyMethodDef* contrg_coeffs_function() {
  static PyMethodDef def = function<kContrgCoeffs>();
  return &def;
}

}  // namespace brasquel
