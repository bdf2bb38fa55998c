// The results of the worst placements over a carriageway: `GoverningPlacement`,
// `EnLm1Placement` and `Lm3Placement`, each read-only with `extremes()`.
#include <utility>
#include <vector>

#include "brq_analysis/traffic/en_lm1_placement.hpp"
#include "brq_analysis/traffic/lm3.hpp"
#include "brq_py/traffic.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

namespace tr = brq_analysis::traffic;

// Registers three Python classes over traffic placement results. `Common<P>` supplies the getters
// for the shared `weights`, `max` and `min` fields and the `extremes()` method. Each `*_spec`
// reuses those and adds free functions for the fields only its type has; `pairs` and `counts`
// convert vectors into lists of 2-tuples or integers. The specs set no `.init`, and the exported
// `*_class` accessors pass each type and spec function to `class_def`.
Ref pairs(const std::vector<std::pair<double, double>>& items) {
  return values::list_of(items, [](const auto& p) { return values::f64_tuple<2>({p.first, p.second}); });
}
Ref counts(const std::vector<std::uint64_t>& items) {
  return values::list_of(items, [](std::uint64_t v) { return values::u64(v); });
}

// The getters and `extremes()` every placement result has.
template <typename P>
struct Common {
  // The struct field is `weights`, but every spec publishes it under the property name
  // `lane_weights`.
  static Ref weights(const P& self) { return values::f64_list(self.weights); }
  static Ref max(const P& self) { return values::f64(self.max); }
  static Ref min(const P& self) { return values::f64(self.min); }
  // Max comes first, matching the `(max, min)` order of the per-lane pairs and of `residual`.
  static Ref extremes(const P& self) { return values::f64_tuple<2>({self.max, self.min}); }
  // A static constexpr member, so `reader<P, C::kExtremes>()` can take it as a template argument
  // in every spec.
  static constexpr Method kExtremes{Sig{"extremes"}, &extremes, "`(max, min)`."};
};

// Gives the per-lane pairs before weighting, so they differ from `max`/`min` whenever a lane
// weight is not 1.
Ref governing_per_lane(const tr::GoverningPlacement& self) { return pairs(self.per_lane); }

ClassSpec governing_placement_spec() {
  using P = tr::GoverningPlacement;
  using C = Common<P>;
  return {.name = "GoverningPlacement",
          .doc = "The governing traffic placement over a carriageway (`brasquel.GoverningPlacement`).",
          .methods = {reader<P, C::kExtremes>()},
          .getters = {property<P, C::weights>("lane_weights", "The transverse weight of each lane, as used."),
                      property<P, governing_per_lane>("per_lane", "Each lane's `(max, min)` before its weight."),
                      property<P, C::max>("max", "The governing maximum."),
                      property<P, C::min>("min", "The governing minimum.")}};
}

// Each entry is an LM1 lane number 1-3, or 0 where only the other-lane density is placed, per the
// property doc.
Ref max_numbering(const tr::EnLm1Placement& self) { return counts(self.max_numbering); }
Ref min_numbering(const tr::EnLm1Placement& self) { return counts(self.min_numbering); }
// Joins two separate scalar fields into one `(max, min)` tuple. The doc states that these amounts
// are already included in `max` and `min`.
Ref residual(const tr::EnLm1Placement& self) { return values::f64_tuple<2>({self.residual_max, self.residual_min}); }

ClassSpec en_lm1_placement_spec() {
  using P = tr::EnLm1Placement;
  using C = Common<P>;
  return {.name = "EnLm1Placement",
          .doc = "LM1 placed on EN notional lanes (`brasquel.EnLm1Placement`).",
          .methods = {reader<P, C::kExtremes>()},
          .getters = {property<P, C::weights>("lane_weights", "The weight of each notional lane, as used."),
                      property<P, max_numbering>("max_numbering",
                                                 "For the maximum, the LM1 lane number (1-3) at each position, 0 "
                                                 "where only the other-lane density lies."),
                      property<P, min_numbering>("min_numbering", "The same for the minimum."),
                      property<P, C::max>("max", "The governing maximum."),
                      property<P, C::min>("min", "The governing minimum."),
                      property<P, residual>("residual", "The residual area's `(max, min)`, included in both.")}};
}

Ref lm3_per_lane(const tr::Lm3Placement& self) { return pairs(self.per_lane); }
// The stored pair is returned in its own order, unweighted.
Ref vehicle_term(const tr::Lm3Placement& self) { return values::f64_tuple<2>({self.vehicle.first, self.vehicle.second}); }

ClassSpec lm3_placement_spec() {
  using P = tr::Lm3Placement;
  using C = Common<P>;
  return {.name = "Lm3Placement",
          .doc = "An LM3 special vehicle with the accompanying frequent LM1 (`brasquel.Lm3Placement`).",
          .methods = {reader<P, C::kExtremes>()},
          .getters = {property<P, lm3_per_lane>("per_lane", "Each lane's `(max, min)` before its weight."),
                      property<P, C::weights>("lane_weights", "The weight of each lane, as used."),
                      property<P, C::max>("max", "The governing maximum."),
                      property<P, C::min>("min", "The governing minimum."),
                      property<P, vehicle_term>("vehicle_term",
                                                "The vehicle lane's term (vehicle and accompanying UDL outside its "
                                                "exclusion zone) before its weight.")}};
}

}  // namespace

// `class_def` is keyed on both the result type and its spec function, one registration per
// placement type.
ClassDef& governing_placement_class() { return class_def<tr::GoverningPlacement, governing_placement_spec>(); }
ClassDef& en_lm1_placement_class() { return class_def<tr::EnLm1Placement, en_lm1_placement_spec>(); }
ClassDef& lm3_placement_class() { return class_def<tr::Lm3Placement, lm3_placement_spec>(); }

}  // namespace brasquel
