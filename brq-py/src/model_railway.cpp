// The moving-load analyses of `Model`: the force history of a pattern crossing the deck, and the
// HSLM resonance sweep (one crossing per speed, integrated in time).
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/dynamics/force_history.hpp"
#include "brq_analysis/railway/resonance_sweep.hpp"
#include "brq_py/dynamics.hpp"
#include "brq_py/engine_errors.hpp"
#include "brq_py/patterns.hpp"
#include "model_methods.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

namespace dyn = brq_analysis::dynamics;
namespace fa = brq_analysis::fascicule61;
using brq_analysis::AnalysisError;

// (node, s) as an exact pair.
dyn::PathStation station(PyObject* object) {
  const std::vector<PyObject*> items = convert::tuple_items(object, 2);
  return {convert::i64(items[0]), convert::f64(items[1])};
}
std::vector<dyn::PathStation> deck_path(PyObject* object) { return convert::list(object, station); }

Ref moving_convoy_force(const PyModel& self, const std::vector<dyn::PathStation>& path,
                        std::vector<brq_analysis::Axle> axles, std::vector<fa::PatternSegment> segments,
                        double speed, std::uint64_t comp, double r0, double dt, std::uint64_t nsteps) {
  const fa::ConvoyPattern pattern = make_pattern(std::move(axles), std::move(segments));
  return engine_call<AnalysisError>("moving convoy force failed: ", [&] {
    const dyn::ForceHistory rows =
        dyn::moving_convoy_force_history(self.model, path, pattern, comp, nsteps, speed, r0, dt);
    return values::list_of(rows, [](const std::vector<double>& row) { return values::f64_list(row); });
  });
}
constexpr Method kMovingConvoyForce{
    Sig{"moving_convoy_force", arg("path", deck_path), arg("axles", convert::axle_list),
        arg("segments", convert::segment_list), f64("speed"), u64("comp"), f64("r0"), f64("dt"), u64("nsteps")},
    &moving_convoy_force,
    "Force history of the pattern crossing the deck `path` of `(node, s)` stations at `speed`, its\n"
    "reference at `r0` + `speed`\u00b7`dt`\u00b7n at step n; loads act along +`comp`. Returns `nsteps` + 1\n"
    "free-DOF rows, the `force` of `Model.time_history`."};

// Without a reference, the leading axle enters at the first station.
double entering_reference(const std::vector<dyn::PathStation>& path, const std::vector<brq_analysis::Axle>& axles) {
  if (path.empty()) return 0.0;
  double lead = 0.0;
  for (const auto& axle : axles) lead = std::max(lead, axle.first);
  return path.front().second - lead;
}

Ref hslm_resonance_sweep(const PyModel& self, const std::vector<dyn::PathStation>& path,
                         std::vector<brq_analysis::Axle> axles, std::vector<fa::PatternSegment> segments,
                         std::uint64_t comp, std::uint64_t privileged_free_dof, const std::vector<double>& speeds,
                         const std::array<double, 2>& rayleigh, const std::string& scheme, double alpha,
                         std::optional<double> r0, std::uint64_t nsteps_per_crossing) {
  const dyn::NewmarkParams params = newmark_scheme(scheme, alpha);
  const double start = r0 ? *r0 : entering_reference(path, axles);
  const fa::ConvoyPattern pattern = make_pattern(std::move(axles), std::move(segments));
  return engine_call<AnalysisError>("HSLM resonance sweep failed: ", [&] {
    return values::list_of(
        brq_analysis::railway::hslm_resonance_sweep_dynamic(self.model, path, pattern, comp, privileged_free_dof,
                                                            speeds, rayleigh[0], rayleigh[1], start, params,
                                                            nsteps_per_crossing),
        [](const std::pair<double, double>& peak) {
          return values::tuple(values::f64(peak.first), values::f64(peak.second));
        });
  });
}
constexpr Method kHslmResonanceSweep{
    Sig{"hslm_resonance_sweep", arg("path", deck_path), arg("axles", convert::axle_list),
        arg("segments", convert::segment_list), u64("comp"), u64("privileged_free_dof"),
        arg("speeds", convert::f64_list), kRayleighParam, str("scheme", "average"), f64("alpha", 0.0), opt_f64("r0"),
        u64("nsteps_per_crossing", 1000)},
    &hslm_resonance_sweep,
    "Peak |u| of free DOF `privileged_free_dof` while the pattern crosses the deck `path` at each of\n"
    "`speeds` (m/s), integrated from rest with damping `rayleigh` = (a, b), C = a\u00b7M + b\u00b7K (no\n"
    "default damping: (0, 0)). `r0` None starts the train with its leading axle at the first\n"
    "station. Returns `(speed, peak)` per speed."};

}  // namespace

std::vector<PyMethodDef> model_railway_methods() {
  return {reader<PyModel, kMovingConvoyForce>(), reader<PyModel, kHslmResonanceSweep>()};
}

}  // namespace brasquel
