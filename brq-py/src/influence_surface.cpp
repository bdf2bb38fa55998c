// `InfluenceSurface`: the influence surface of a rectangular grid of deck nodes, read bilinearly,
// and the worst placement of a wheel pattern over it.
#include "brq_analysis/influence/influence_surface.hpp"

#include "brq_py/influence.hpp"
#include "py_values.hpp"
#include "surface_placements.hpp"

namespace brasquel {

namespace {

using brq_analysis::InfluenceSurface;

Ref at(const InfluenceSurface& self, double x, double y) { return values::f64(self.at(x, y)); }
constexpr Method kAt{Sig{"at", f64("x"), f64("y")}, &at, "The bilinear ordinate at (`x`, `y`); 0 off the grid."};

ClassSpec influence_surface_spec() {
  using S = InfluenceSurface;
  return {.name = "InfluenceSurface",
          .doc = "An influence surface over a rectangular grid of deck nodes\n"
                 "(`brasquel.InfluenceSurface`); made by `Model.influence_surface`.",
          .methods = {reader<S, kAt>(), reader<S, surface::kPlacePattern<S>>(), reader<S, surface::kConvoy<S>>()}};
}

}  // namespace

ClassDef& influence_surface_class() { return class_def<InfluenceSurface, influence_surface_spec>(); }

}  // namespace brasquel
