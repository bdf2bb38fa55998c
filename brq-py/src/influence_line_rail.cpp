// The railway methods of `InfluenceLine`: LM71 most adversely placed, with and without its
// dynamic factor, the unloaded train, and any pattern times Φ.
#include <utility>
#include <vector>

#include "brq_analysis/fascicule61/pattern_extreme.hpp"
#include "brq_analysis/railway/load_models.hpp"
#include "brq_py/dynamics.hpp"
#include "brq_py/influence.hpp"
#include "brq_py/patterns.hpp"
#include "influence_line_methods.hpp"
#include "py_values.hpp"
#include "railway_factors.hpp"

namespace brasquel {

namespace {

using brq_analysis::InfluenceLine;
namespace fa = brq_analysis::fascicule61;

double factor_of(const std::string& maintenance, double l_phi) {
  return railway::dynamic_factor(l_phi, railway::track_maintenance(maintenance));
}

Ref lm71(const PyInfluenceLine& self, double alpha, std::uint64_t steps) {
  require_increasing_x(self);
  return extremes_tuple(brq_analysis::railway::lm71_extreme(self, steps, alpha));
}
constexpr Method kLm71{Sig{"lm71", f64("alpha"), u64("steps", 2000)}, &lm71,
                       "`(max, min)` of LM71 with classification factor `alpha`, most adversely placed:\n"
                       "the axle group slid in `steps` increments, relieving axles left out, and\n"
                       "80\u00b7`alpha` kN/m on the sign-matched zones outside it."};

Ref lm71_dynamic(const PyInfluenceLine& self, double alpha, double l_phi, std::uint64_t steps,
                 const std::string& maintenance) {
  require_increasing_x(self);
  const auto extremes = brq_analysis::railway::lm71_extreme(self, steps, alpha);
  return extremes_tuple(extremes, factor_of(maintenance, l_phi));
}
constexpr Method kLm71Dynamic{
    Sig{"lm71_dynamic", f64("alpha"), f64("l_phi"), u64("steps", 2000), str("maintenance", "standard", "...")},
    &lm71_dynamic, "`lm71` times the dynamic factor of `l_phi` (\u03a62 careful, \u03a63 standard)."};

Ref unloaded_train(const PyInfluenceLine& self) {
  require_increasing_x(self);
  return extremes_tuple(self.signed_integrals(), 10.0);
}
constexpr Method kUnloadedTrain{Sig{"unloaded_train"}, &unloaded_train,
                                "`(10\u00b7A+, 10\u00b7A-)`: the unloaded train of 10 kN/m on each sign's zones."};

Ref pattern_extreme_dynamic(const PyInfluenceLine& self, std::vector<brq_analysis::Axle> axles,
                            std::vector<fa::PatternSegment> segments, double l_phi, std::uint64_t steps,
                            const std::string& maintenance) {
  require_increasing_x(self);
  const auto extremes = fa::pattern_extreme(self, make_pattern(std::move(axles), std::move(segments)), steps);
  return extremes_tuple(extremes, factor_of(maintenance, l_phi));
}
constexpr Method kPatternExtremeDynamic{
    Sig{"pattern_extreme_dynamic", arg("axles", convert::axle_list), arg("segments", convert::segment_list),
        f64("l_phi"), u64("steps", 1000), str("maintenance", "standard", "...")},
    &pattern_extreme_dynamic, "`pattern_extreme` times the dynamic factor of `l_phi`."};

}  // namespace

std::vector<PyMethodDef> influence_line_rail_methods() {
  using L = PyInfluenceLine;
  return {reader<L, kLm71>(), reader<L, kLm71Dynamic>(), reader<L, kUnloadedTrain>(),
          reader<L, kPatternExtremeDynamic>()};
}

}  // namespace brasquel
