// The `Carriageway` class: its lane division, the lane-count check, the LM1 factors and lane
// loads of its lanes, and LM3 special vehicles placed on one of its lanes.
#include <string>
#include <utility>
#include <vector>

#include "brq_analysis/traffic/lm1_loads.hpp"
#include "brq_analysis/traffic/lm3.hpp"
#include "brq_analysis/traffic/traffic_error.hpp"
#include "brq_py/carriageway.hpp"
#include "brq_py/dynamics.hpp"
#include "brq_py/influence.hpp"
#include "brq_py/patterns.hpp"
#include "brq_py/traffic.hpp"
#include "brq_py/vehicles.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

namespace tr = brq_analysis::traffic;
namespace fa = brq_analysis::fascicule61;
using brq_analysis::InfluenceLine;
using Line = Borrowed<PyInfluenceLine>;

constexpr auto line_param = instance<PyInfluenceLine, influence_line_class>;

Ref lane_count(const PyCarriageway& self) { return values::u64(self.carriageway.lanes.size()); }
Ref lane_widths(const PyCarriageway& self) { return values::f64_list(lane_widths_of(self)); }
Ref lane_centres(const PyCarriageway& self) {
  return values::list_of(self.carriageway.lanes, [](const tr::Lane& lane) { return values::f64(lane.centre); });
}
Ref chargeable_width(const PyCarriageway& self) { return values::f64(self.carriageway.chargeable_width); }
Ref carried_bars(const PyCarriageway& self) {
  return values::list_of(self.carriageway.bars, [](std::uint64_t bar) { return values::u64(bar); });
}

Ref check_lane_count(const PyCarriageway& self, std::uint64_t requested) {
  const std::uint64_t derived = self.carriageway.lanes.size();
  if (requested != derived) throw tr::TrafficError::lane_count(self.carriageway.chargeable_width, derived, requested);
  return none();
}
constexpr Method kCheckLaneCount{Sig{"check_lane_count", u64("requested")}, &check_lane_count,
                                 "Refuse a lane count other than the one the chargeable width yields."};

Ref lm_alphas(const PyCarriageway&, std::uint8_t traffic_class) {
  const tr::EurocodeAlpha a = tr::EurocodeAlpha::of(eurocode_class(traffic_class));
  return values::f64_tuple<6>(
      {a.alpha_q1_tandem, a.alpha_qi_tandem, a.alpha_q1_udl, a.alpha_qi_udl, a.alpha_qr_udl, a.beta_q});
}
constexpr Method kLmAlphas{Sig{"lm_alphas", u8("class")}, &lm_alphas,
                           "`(\u03b1Q1, \u03b1Qi, \u03b1q1, \u03b1qi, \u03b1qr, \u03b2Q)` of EN traffic `class`."};

Ref lm1_lane_loads(const PyCarriageway& self, std::uint8_t traffic_class) {
  const tr::EurocodeClass en = eurocode_class(traffic_class);
  return values::lane_loads(tr::lm1_lane_loads(en, lane_widths_of(self), self.carriageway.chargeable_width));
}
constexpr Method kLm1LaneLoads{Sig{"lm1_lane_loads", u8("class")}, &lm1_lane_loads,
                               "LM1 `(udl, axles)` of each lane for EN traffic `class`."};

std::vector<std::uint64_t> lane_list(PyObject* object) { return convert::list(object, convert::u64); }

Ref place_lm3(const PyCarriageway& self, const Line& il, const fa::ConvoyPattern& pattern_kn,
              const std::vector<std::uint64_t>& lanes, tr::EurocodeClass en, double clearance,
              const std::optional<std::vector<double>>& weights, std::uint64_t steps) {
  return make_instance(lm3_placement_class(),
                       tr::lm3_custom(*il, self.carriageway, pattern_kn, lanes, en, weights, clearance, steps));
}

Ref lm3(const PyCarriageway& self, const Line& il, const std::string& vehicle, const std::vector<std::uint64_t>& lanes,
        std::uint8_t traffic_class, double clearance, const std::optional<std::vector<double>>& weights,
        std::uint64_t steps) {
  require_increasing_x(*il);
  const tr::SpecialVehicle named = special_vehicle_named(vehicle);
  const tr::EurocodeClass en = eurocode_class(traffic_class);
  return place_lm3(self, il, tr::SpecialVehicle::pattern_kn(named), lanes, en, clearance, weights, steps);
}

// LM3 in tonnes as the library holds it, in kN as the engine places it.
constexpr double kKnPerTonne = 9.81;

// The default lane list [0], made afresh for every call that leaves `lanes` out.
struct FirstLane {
  operator std::vector<std::uint64_t>() const { return {0}; }
};
std::string default_text(FirstLane) { return "..."; }
constexpr Defaulted<std::vector<std::uint64_t>, FirstLane> kLanes{"lanes", lane_list, FirstLane{}, "..."};

constexpr Method kLm3{
    Sig{"lm3", line_param("il"), str("vehicle"), kLanes, u8("class", 1), f64("clearance", 0.0),
        opt_arg("weights", convert::f64_list), u64("steps", 2000)},
    &lm3,
    "LM3: the library special `vehicle` (in kN) on the designated lane of `lanes` (0-based), with\n"
    "the frequent LM1 of EN traffic `class` around it and on every other lane. `clearance` is the\n"
    "total widening of the vehicle's footprint kept free of the accompanying UDL, half on each\n"
    "side (0 keeps only the footprint clear). Returns `Lm3Placement`."};

Ref lm3_custom(const PyCarriageway& self, const Line& il, std::vector<brq_analysis::Axle> axles,
               std::vector<fa::PatternSegment> blocks, const std::vector<std::uint64_t>& lanes,
               std::uint8_t traffic_class, double clearance, const std::optional<std::vector<double>>& weights,
               std::uint64_t steps) {
  require_increasing_x(*il);
  const tr::EurocodeClass en = eurocode_class(traffic_class);
  for (auto& axle : axles) axle.second *= kKnPerTonne;
  for (auto& block : blocks) block.total *= kKnPerTonne;
  return place_lm3(self, il, make_pattern(std::move(axles), std::move(blocks)), lanes, en, clearance, weights, steps);
}
constexpr Method kLm3Custom{
    Sig{"lm3_custom", line_param("il"), arg("axles", convert::axle_list), arg("blocks", convert::segment_list), kLanes,
        u8("class", 1), f64("clearance", 0.0), opt_arg("weights", convert::f64_list), u64("steps", 2000)},
    &lm3_custom,
    "`lm3` for the caller's vehicle: `(offset_m, load_t)` axles and `(start_m, length_m, total_t)`\n"
    "blocks, in tonnes (times 9.81 to kN here)."};

ClassSpec carriageway_spec() {
  using C = PyCarriageway;
  return {.name = "Carriageway",
          .doc = "A carriageway over deck-line bars with its Fascicule 61 Titre II lane division\n"
                 "(`brasquel.Carriageway`); made by `Model.add_carriageway`.",
          .methods = {reader<C, kCheckLaneCount>(), reader<C, kLmAlphas>(), reader<C, kLm1LaneLoads>(),
                      reader<C, kLm3>(), reader<C, kLm3Custom>()},
          .getters = {property<C, lane_count>("lane_count", "The number of lanes."),
                      property<C, lane_widths>("lane_widths", "The width of each lane (m)."),
                      property<C, lane_centres>("lane_centres", "The centre of each lane from the axis (m)."),
                      property<C, chargeable_width>("chargeable_width", "The chargeable width (m)."),
                      property<C, carried_bars>("carried_bars", "The carried deck-line bars, as given.")}};
}

}  // namespace

std::vector<double> lane_widths_of(const PyCarriageway& self) {
  std::vector<double> widths;
  for (const tr::Lane& lane : self.carriageway.lanes) widths.push_back(lane.width);
  return widths;
}

ClassDef& carriageway_class() { return class_def<PyCarriageway, carriageway_spec>(); }

}  // namespace brasquel
