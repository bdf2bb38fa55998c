// `ScatteredInfluenceSurface`: the influence surface of deck nodes of any layout, read on the
// Delaunay triangles of their plan positions; the inverse-distance reading and the bounding box
// are this class's own.
#include <algorithm>
#include <cmath>
#include <limits>

#include "brq_analysis/scatter/scattered_surface.hpp"
#include "brq_py/influence.hpp"
#include "py_values.hpp"
#include "surface_placements.hpp"

namespace brasquel {

namespace {

using brq_analysis::scatter::ScatteredInfluenceSurface;
using S = ScatteredInfluenceSurface;

// Each sample position becomes an (x, y) float tuple, in sample order, so list index i matches
// values[i] and the indices used in triangles.
Ref points(const S& self) {
  return values::list_of(self.points(), [](const auto& p) { return values::f64_tuple<2>(p); });
}
Ref ordinates(const S& self) { return values::f64_list(self.values()); }
// Triangle corners are indices into the points and values lists, not coordinates.
Ref triangles(const S& self) {
  return values::list_of(self.triangles(), [](const auto& t) {
    return values::tuple(values::u64(t[0]), values::u64(t[1]), values::u64(t[2]));
  });
}

Ref at(const S& self, double x, double y) { return values::f64(self.at(x, y)); }
constexpr Method kAt{Sig{"at", f64("x"), f64("y")}, &at,
                     "The ordinate at (`x`, `y`), linear inside its triangle; 0 outside the convex hull."};

Ref at_within_deck(const S& self, double x, double y, double max_edge) {
  // An empty optional from the surface becomes None, which is how both "outside every triangle"
  // and "triangle too long" reach Python.
  return values::opt_f64(self.at_within_deck(x, y, max_edge));
}
constexpr Method kAtWithinDeck{
    Sig{"at_within_deck", f64("x"), f64("y"), f64("max_edge")}, &at_within_deck,
    "`at`, or None where no triangle holds the point or its triangle's longest edge exceeds\n"
    "`max_edge` (a triangle bridging a gap in the deck outline)."};

// Inverse-distance weighting over every sample, in sample order; a sample at the point answers
// at once.
Ref at_idw(const S& self, double x, double y, double power) {
  // The loop stops at the shorter of points and values. A sample closer than 1e-12 (d² < 1e-24)
  // returns its own value at once, which avoids an infinite weight; the first such sample in order
  // wins. Each weight is d²^(−power/2) = 1/d^power. For example, with power 2, a value of 10 at
  // distance 1 and 20 at distance 2 gives (1·10 + 0.25·20) / 1.25 = 12. With no samples the
  // weights stay 0 and the reading is 0.
  const auto& pts = self.points();
  const auto& vals = self.values();
  double weighted = 0.0;
  double weights = 0.0;
  for (std::size_t i = 0; i < pts.size() && i < vals.size(); ++i) {
    const double dx = pts[i][0] - x;
    const double dy = pts[i][1] - y;
    const double d2 = dx * dx + dy * dy;
    if (d2 < 1e-24) return values::f64(vals[i]);
    const double w = 1.0 / std::pow(d2, power / 2.0);
    weighted += w * vals[i];
    weights += w;
  }
  return values::f64(weights == 0.0 ? 0.0 : weighted / weights);
}
constexpr Method kAtIdw{Sig{"at_idw", f64("x"), f64("y"), f64("power")}, &at_idw,
                        "Inverse-distance weighted ordinate at (`x`, `y`), weights 1/d^`power`."};

Ref median_edge(const S& self) { return values::f64(self.median_edge()); }
constexpr Method kMedianEdge{Sig{"median_edge"}, &median_edge,
                             "The median of the triangles' longest edges (0 without triangles): the scale\n"
                             "for `max_edge`."};

// (x0, x1, y0, y1) over the samples, NaN skipped; (inf, -inf, inf, -inf) without a sample.
Ref bbox(const S& self) {
  // Starting from +inf/−inf lets the first finite coordinate replace the bounds. With no samples,
  // those starting values are returned unchanged.
  constexpr double inf = std::numeric_limits<double>::infinity();
  double x0 = inf, x1 = -inf, y0 = inf, y1 = -inf;
  for (const auto& p : self.points()) {
    // x and y are screened independently, so a point with a NaN y still widens the x range.
    if (!std::isnan(p[0])) {
      x0 = std::min(x0, p[0]);
      x1 = std::max(x1, p[0]);
    }
    if (!std::isnan(p[1])) {
      y0 = std::min(y0, p[1]);
      y1 = std::max(y1, p[1]);
    }
  }
  return values::f64_tuple<4>({x0, x1, y0, y1});
}
constexpr Method kBbox{Sig{"bbox"}, &bbox, "`(x0, x1, y0, y1)`: the plan bounding box of the samples."};

// Beside this file's own readers, the class takes the pattern-placement and convoy methods shared
// through surface_placements, bound to the same surface type.
ClassSpec scattered_influence_surface_spec() {
  return {.name = "ScatteredInfluenceSurface",
          .doc = "An influence surface over scattered deck nodes (`brasquel.ScatteredInfluenceSurface`);\n"
                 "made by `Model.scattered_influence_surface`.",
          .methods = {reader<S, kAt>(), reader<S, kAtWithinDeck>(), reader<S, kAtIdw>(), reader<S, kMedianEdge>(),
                      reader<S, kBbox>(), reader<S, surface::kPlacePattern<S>>(), reader<S, surface::kConvoy<S>>()},
          .getters = {property<S, points>("points", "Plan position `(x, y)` of each sample."),
                      property<S, ordinates>("values", "The ordinate at each sample."),
                      property<S, triangles>("triangles", "The Delaunay triangles as `(i, j, k)` sample indices.")}};
}

}  // namespace

ClassDef& scattered_influence_surface_class() {
  return class_def<ScatteredInfluenceSurface, scattered_influence_surface_spec>();
}

}  // namespace brasquel
