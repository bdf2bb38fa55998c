// `Spectrum`: an acceleration response spectrum, built by its static methods (a checked table,
// the EN 1998-1 elastic and design spectra, the PS-92 spectra) and read with `sa`.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "brq_analysis/dynamics/spectrum.hpp"
#include "brq_model/number_text.hpp"
#include "brq_py/dynamics.hpp"
#include "brq_py/engine_errors.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_analysis::dynamics::Spectrum;

Ref spectrum_object(Spectrum spectrum) { return make_instance(spectrum_class(), std::move(spectrum)); }

Ref table(std::vector<std::pair<double, double>> points) {
  try {
    return spectrum_object(brq_analysis::dynamics::table_spectrum(std::move(points)));
  } catch (const brq_analysis::dynamics::SpectrumError& error) {
    throw verr(error);
  }
}
constexpr Method kTable{
    Sig{"table", arg("points", convert::f64_pair_list)}, &table,
    "A user spectrum from `(period, acceleration)` points, interpolated linearly and held constant\n"
    "beyond both ends. Periods must be finite and must not decrease (equal periods make a step)."};

Ref ec8_elastic(double ag, double s, double tb, double tc, double td, double eta) {
  return spectrum_object(Spectrum{Spectrum::Ec8Elastic{ag, s, tb, tc, td, eta}});
}
constexpr Method kEc8Elastic{
    Sig{"ec8_elastic", f64("ag"), f64("s"), f64("tb"), f64("tc"), f64("td"), f64("eta")}, &ec8_elastic,
    "EN 1998-1 3.2.2.2 elastic spectrum Se(T): ground acceleration `ag`, soil factor `s`, corner\n"
    "periods `tb`, `tc`, `td` and damping correction `eta`."};

Ref ec8_design(double ag, double s, double tb, double tc, double td, double q, double beta) {
  return spectrum_object(Spectrum{Spectrum::Ec8Design{ag, s, tb, tc, td, q, beta}});
}
constexpr Method kEc8Design{
    Sig{"ec8_design", f64("ag"), f64("s"), f64("tb"), f64("tc"), f64("td"), f64("q"), f64("beta", 0.2)},
    &ec8_design,
    "EN 1998-1 3.2.2.5 design spectrum Sd(T) with behaviour factor `q` and lower-bound factor\n"
    "`beta` (Sd >= beta*ag beyond tc)."};

Ref ps92(double ag, const std::string& site, double q, bool design) {
  const auto params = brq_analysis::dynamics::ps92_site_params(site);
  if (!params) throw TextError(brq_model::fmt("unknown PS-92 site '{}' (use S0..S3)", site));
  return spectrum_object(
      Spectrum{Spectrum::Ps92{design, ag, params->tb, params->tc, params->td, params->ra, params->rm, q}});
}
constexpr Method kPs92{
    Sig{"ps92", f64("ag"), str("site"), f64("q", 1.0), flag("design", true)}, &ps92,
    "PS-92 normalised spectrum of site class `site` (S0..S3) scaled by `ag`: the design spectrum\n"
    "RD(T) with behaviour factor `q`, or the elastic RE(T) when `design` is false."};

Ref sa(const Spectrum& self, double t) {
  try {
    return values::f64(brq_analysis::dynamics::checked_sa(self, t));
  } catch (const brq_analysis::dynamics::SpectrumError& error) {
    throw verr(error);
  }
}
constexpr Method kSa{Sig{"sa", f64("t")}, &sa, "Spectral acceleration at period `t` (s)."};

ClassSpec spectrum_spec() {
  return {.name = "Spectrum",
          .doc = "An acceleration response spectrum (`brasquel.Spectrum`): build with `table` / `ec8_elastic` / "
                 "`ec8_design`.",
          .methods = {static_method<kTable>(), static_method<kEc8Elastic>(), static_method<kEc8Design>(),
                      static_method<kPs92>(), reader<Spectrum, kSa>()}};
}

}  // namespace

ClassDef& spectrum_class() { return class_def<Spectrum, spectrum_spec>(); }

}  // namespace brasquel
