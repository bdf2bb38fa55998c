// `KelvinChain`: a creep law fitted as a Dirichlet series on fixed retardation times, made only
// by its static fits.
#include <vector>

#include "brq_py/concrete.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_model::creep::TimeDependentConcrete;
using brq_model::hereditary::KelvinChain;
using brq_model::hereditary::KelvinFitOptions;

Ref chain_object(KelvinChain chain) { return make_instance(kelvin_chain_class(), std::move(chain)); }

Ref fit(const Borrowed<TimeDependentConcrete>& concrete, std::vector<double> ages,
        std::vector<double> taus, std::vector<double> durations) {
  const KelvinFitOptions options{std::move(ages), std::move(taus), std::move(durations)};
  return chain_object(KelvinChain::fit(*concrete, options));
}
constexpr Method kFit{
    Sig{"fit", instance<TimeDependentConcrete, concrete_class>("concrete"),
        arg("ages", convert::f64_list), arg("taus", convert::f64_list),
        arg("durations", convert::f64_list)},
    &fit,
    "Fits a chain to the concrete law on explicit grids (days): loading ages, retardation times\n"
    "and sampled load durations."};

Ref fit_default(const Borrowed<TimeDependentConcrete>& concrete) {
  return chain_object(KelvinChain::fit_default(*concrete));
}
constexpr Method kFitDefault{
    Sig{"fit_default", instance<TimeDependentConcrete, concrete_class>("concrete")}, &fit_default,
    "Fits a chain to the concrete law on the default grids (12 ages, 15 retardation times, 64\n"
    "durations)."};

Ref taus(const KelvinChain& self) { return values::f64_list(self.taus); }
constexpr Method kTaus{Sig{"taus"}, &taus, "The retardation times in days, ascending."};

Ref coeffs_at(const KelvinChain& self, double t0) { return values::f64_list(self.coeffs_at(t0)); }
constexpr Method kCoeffsAt{Sig{"coeffs_at", f64("t0")}, &coeffs_at,
                           "The coefficients for a load applied at age t0 (one per retardation\n"
                           "time), interpolated in ln(age) between the fitted ages."};

Ref state(const KelvinChain& self) { return make_instance(kelvin_state_class(), self.state()); }
constexpr Method kState{Sig{"state"}, &state, "A new rate-type state with zero creep."};

ClassSpec chain_spec() {
  return {.name = "KelvinChain",
          .doc = "A Kelvin creep chain fitted to a concrete law (`brasquel.KelvinChain`).",
          .methods = {static_method<kFit>(), static_method<kFitDefault>(),
                      reader<KelvinChain, kTaus>(), reader<KelvinChain, kCoeffsAt>(),
                      reader<KelvinChain, kState>()}};
}

}  // namespace

ClassDef& kelvin_chain_class() { return class_def<KelvinChain, chain_spec>(); }

}  // namespace brasquel
