// The road-traffic methods of `InfluenceLine`: the EN 1991-2 load models LM1 to LM4 on the line
// alone, and the worst placements of lane loads over a carriageway's lanes.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "brq_analysis/traffic/en_lm1_placement.hpp"
#include "brq_analysis/traffic/lane_placement.hpp"
#include "brq_analysis/traffic/lm1_loads.hpp"
#include "brq_analysis/traffic/lm3.hpp"
#include "brq_py/carriageway.hpp"
#include "brq_py/dynamics.hpp"
#include "brq_py/influence.hpp"
#include "brq_py/patterns.hpp"
#include "brq_py/traffic.hpp"
#include "influence_line_methods.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

namespace tr = brq_analysis::traffic;
namespace fa = brq_analysis::fascicule61;
using brq_analysis::Axle;
using brq_analysis::InfluenceLine;
using Weights = std::optional<std::vector<double>>;
using Road = Borrowed<PyCarriageway>;

constexpr auto carriageway_param = instance<PyCarriageway, carriageway_class>;

std::vector<tr::LaneLoad> lane_load_list(PyObject* object) { return convert::list(object, convert::lane_load); }

Ref lm1(const PyInfluenceLine& self, double qk, double alpha_q, double qk_axle, double alpha_q_axle,
        double axle_spacing, std::uint64_t steps) {
  require_increasing_x(self);
  const double q = qk * alpha_q;
  const double axle = qk_axle * alpha_q_axle;
  const std::vector<Axle> tandem = {{0.0, axle}, {axle_spacing, axle}};
  const auto [positive, negative] = self.signed_integrals();
  const auto [high, low] = self.moving_load_extreme(tandem, steps);
  return extremes_tuple({q * positive + high, q * negative + low});
}
constexpr Method kLm1{Sig{"lm1", f64("qk"), f64("alpha_q"), f64("qk_axle"), f64("alpha_q_axle"),
                          f64("axle_spacing"), u64("steps", 1000)},
                      &lm1,
                      "LM1 on the line: the UDL `qk`\u00b7`alpha_q` on each sign's zones plus the moving tandem of\n"
                      "two `qk_axle`\u00b7`alpha_q_axle` axles `axle_spacing` apart."};

Ref lm2(const PyInfluenceLine& self, double qak, double beta_q) { return extremes_tuple(point_load_pair(self, qak * beta_q)); }
constexpr Method kLm2{Sig{"lm2", f64("qak"), f64("beta_q")}, &lm2,
                      "LM2: the single axle `qak`\u00b7`beta_q` at the largest and smallest ordinates."};

Ref lm2_class(const PyInfluenceLine& self, std::uint8_t traffic_class, bool one_wheel) {
  const double beta = tr::EurocodeAlpha::of(eurocode_class(traffic_class)).beta_q;
  return extremes_tuple(point_load_pair(self, beta * (one_wheel ? 200.0 : 400.0)));
}
constexpr Method kLm2Class{Sig{"lm2_class", u8("class"), flag("one_wheel", false)}, &lm2_class,
                           "LM2 of EN traffic `class`: \u03b2Q\u00b7400 kN, or \u03b2Q\u00b7200 kN for `one_wheel`."};

Ref lm3(const PyInfluenceLine& self, const std::vector<Axle>& vehicle_axles, std::uint64_t steps) {
  require_increasing_x(self);
  return extremes_tuple(self.moving_load_extreme(vehicle_axles, steps));
}
constexpr Method kLm3{Sig{"lm3", arg("vehicle_axles", convert::axle_list), u64("steps", 1000)}, &lm3,
                      "LM3: the special vehicle's axles moving over the line, alone."};

Ref lm4(const PyInfluenceLine& self, double qfk) {
  require_increasing_x(self);
  const auto [positive, negative] = self.signed_integrals();
  return extremes_tuple({qfk * positive, qfk * negative});
}
constexpr Method kLm4{Sig{"lm4", f64("qfk")}, &lm4, "LM4: the crowd load `qfk` on each sign's zones."};

Ref lm3_with_lm1(const PyInfluenceLine& self, const std::vector<Axle>& vehicle_axles, double clearance,
                 double lm1_q_freq, std::uint64_t steps) {
  require_increasing_x(self);
  return extremes_tuple(brq_analysis::lm3_with_lm1(self, vehicle_axles, steps, clearance, lm1_q_freq));
}
constexpr Method kLm3WithLm1{
    Sig{"lm3_with_lm1", arg("vehicle_axles", convert::axle_list), f64("clearance"), f64("lm1_q_freq"),
        u64("steps", 1000)},
    &lm3_with_lm1,
    "LM3 with the frequent LM1 UDL `lm1_q_freq` on each sign's zones outside the vehicle's\n"
    "footprint widened by `clearance` in all (half on each side)."};

Ref lm3_vehicle_lane_extreme(const PyInfluenceLine& self, std::vector<Axle> axles_kn,
                             std::vector<fa::PatternSegment> segments_kn, double clearance, double acc_udl,
                             std::uint64_t steps) {
  require_increasing_x(self);
  return extremes_tuple(tr::lm3_vehicle_lane_extreme(self, make_pattern(std::move(axles_kn), std::move(segments_kn)), steps,
                                           clearance, acc_udl));
}
constexpr Method kLm3VehicleLaneExtreme{
    Sig{"lm3_vehicle_lane_extreme", arg("axles_kn", convert::axle_list), arg("segments_kn", convert::segment_list),
        f64("clearance"), f64("acc_udl"), u64("steps", 2000)},
    &lm3_vehicle_lane_extreme,
    "The LM3 vehicle lane's term: the vehicle pattern (kN) with `acc_udl` outside its footprint\n"
    "widened by `clearance` in all (half on each side)."};

// A placement over the carriageway's lanes: the same load on every lane without a mode, the
// lanes combined by the mode's procedure with one.
tr::GoverningPlacement place(const InfluenceLine& il, const tr::Carriageway& road, std::vector<tr::LaneLoad> loads,
                             const std::optional<std::string>& lane_mode, const Weights& weights,
                             std::uint64_t steps) {
  if (!lane_mode) return tr::worst_lane_placement_per_lane(il, road, loads, weights, steps);
  return tr::place_lanes(il, road, loads, lane_mode_from(*lane_mode), weights, steps);
}

Ref worst_placement(const PyInfluenceLine& self, const Road& road, double udl, std::vector<Axle> axles,
                    std::vector<fa::PatternSegment> segments, Weights weights, std::uint64_t steps,
                    const std::optional<std::string>& lane_mode, const std::optional<std::string>& degressivity) {
  require_increasing_x(self);
  const tr::Carriageway& cw = road->carriageway;
  const Weights used =
      resolve_traffic_weights(std::move(weights), degressivity, cw.lanes.size(), cw.bridge_class, std::nullopt);
  const tr::LaneLoad load{std::move(axles), std::move(segments), udl};
  if (!lane_mode) return make_instance(governing_placement_class(), tr::worst_lane_placement(self, cw, load, used, steps));
  return make_instance(governing_placement_class(),
                       place(self, cw, std::vector<tr::LaneLoad>(cw.lanes.size(), load), lane_mode, used, steps));
}
constexpr Method kWorstPlacement{
    Sig{"worst_placement", carriageway_param("carriageway"), f64("udl", 0.0),
        list_or_empty("axles", convert::axle_list), list_or_empty("segments", convert::segment_list),
        opt_arg("weights", convert::f64_list), u64("steps", 1000), opt_str("lane_mode"), opt_str("degressivity")},
    &worst_placement,
    "The same lane load (`udl` kN/m, `axles`, `segments`) on every lane of `carriageway`, lanes\n"
    "weighted by `weights` (times a `degressivity` scheme's) and combined as independent files, or\n"
    "by `lane_mode`. Returns `GoverningPlacement`."};

Ref worst_placement_per_lane(const PyInfluenceLine& self, const Road& road, const std::vector<tr::LaneLoad>& lane_loads,
                             const Weights& weights, std::uint64_t steps) {
  require_increasing_x(self);
  return make_instance(governing_placement_class(),
                       tr::worst_lane_placement_per_lane(self, road->carriageway, lane_loads, weights, steps));
}
constexpr Method kWorstPlacementPerLane{
    Sig{"worst_placement_per_lane", carriageway_param("carriageway"), arg("lane_loads", lane_load_list),
        opt_arg("weights", convert::f64_list), u64("steps", 1000)},
    &worst_placement_per_lane,
    "One `(udl, axles)` lane load per lane, weighted and combined as independent files. Returns\n"
    "`GoverningPlacement`."};

Ref lm1_worst_placement(const PyInfluenceLine& self, const Road& road, std::uint8_t traffic_class, Weights weights,
                        std::uint64_t steps, const std::optional<std::string>& lane_mode,
                        const std::optional<std::string>& degressivity) {
  require_increasing_x(self);
  const tr::Carriageway& cw = road->carriageway;
  const tr::EurocodeClass en = eurocode_class(traffic_class);
  std::vector<tr::LaneLoad> loads = tr::lm1_lane_loads(en, lane_widths_of(*road), cw.chargeable_width);
  const Weights used = resolve_traffic_weights(std::move(weights), degressivity, cw.lanes.size(), cw.bridge_class, en);
  return make_instance(governing_placement_class(), place(self, cw, std::move(loads), lane_mode, used, steps));
}
constexpr Method kLm1WorstPlacement{
    Sig{"lm1_worst_placement", carriageway_param("carriageway"), u8("class"), opt_arg("weights", convert::f64_list),
        u64("steps", 1000), opt_str("lane_mode"), opt_str("degressivity")},
    &lm1_worst_placement,
    "LM1 of EN traffic `class` on the carriageway's lanes, weighted and combined as\n"
    "`worst_placement`. The lane loads already carry αQ/αq: a `degressivity` of \"en_class\"\n"
    "multiplies them by the class's αq pair once more. Returns `GoverningPlacement`."};

Ref lm1_en_worst_placement(const PyInfluenceLine& self, double roulable_width, std::uint8_t traffic_class,
                           const Weights& weights, std::uint64_t steps) {
  require_increasing_x(self);
  const tr::EurocodeClass en = eurocode_class(traffic_class);
  const tr::EnNotionalLanes lanes = tr::EnNotionalLanes::divide(roulable_width);
  return make_instance(en_lm1_placement_class(), tr::en_lm1_worst_placement(self, lanes, en, weights, steps));
}
constexpr Method kLm1EnWorstPlacement{
    Sig{"lm1_en_worst_placement", f64("roulable_width"), u8("class"), opt_arg("weights", convert::f64_list),
        u64("steps", 1000)},
    &lm1_en_worst_placement,
    "LM1 on the EN notional lanes of `roulable_width`: lane numbers 1 to 3 at their most adverse\n"
    "positions and the residual area. Returns `EnLm1Placement`."};

// The crowd: 5 kN/m² over each lane's width.
Ref lm4_worst_placement(const PyInfluenceLine& self, const Road& road, const Weights& weights) {
  require_increasing_x(self);
  const tr::Carriageway& cw = road->carriageway;
  std::vector<tr::LaneLoad> loads;
  for (const tr::Lane& lane : cw.lanes) loads.push_back(tr::LaneLoad{{}, {}, 5.0 * lane.width});
  return make_instance(governing_placement_class(), tr::worst_lane_placement_per_lane(self, cw, loads, weights, 1));
}
constexpr Method kLm4WorstPlacement{
    Sig{"lm4_worst_placement", carriageway_param("carriageway"), opt_arg("weights", convert::f64_list)},
    &lm4_worst_placement, "LM4 (5 kN/m² crowd) on every lane, weighted. Returns `GoverningPlacement`."};

}  // namespace

std::vector<PyMethodDef> influence_line_road_methods() {
  using L = PyInfluenceLine;
  return {reader<L, kLm1>(),
          reader<L, kLm2>(),
          reader<L, kLm2Class>(),
          reader<L, kLm3>(),
          reader<L, kLm4>(),
          reader<L, kLm3WithLm1>(),
          reader<L, kLm3VehicleLaneExtreme>(),
          reader<L, kWorstPlacement>(),
          reader<L, kWorstPlacementPerLane>(),
          reader<L, kLm1WorstPlacement>(),
          reader<L, kLm1EnWorstPlacement>(),
          reader<L, kLm4WorstPlacement>()};
}

}  // namespace brasquel
