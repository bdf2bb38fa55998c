// From thin-walled properties to the frame section record.
#pragma once

#include "brq_model/model.hpp"
#include "brq_thinwall/wall_graph.hpp"

namespace brq_thinwall {

// Mid-line distances from the centroid to the farthest node on each side (each at least 0); every
// node counts, used by a branch or not, and the wall thickness is not added.
struct ExtremeFibres {
  double vy = 0.0, wy = 0.0, vz = 0.0, wz = 0.0;
};
ExtremeFibres extreme_fibres(const WallGraph& graph, Point centroid);

// sx = area, sy/sz = reduced shear areas, ix = J, iy, iz, ipol = iy + iz and the extreme fibres;
// the shear-centre offsets stay with the properties.
brq_model::Props to_props(const ThinWallProps& props, const ExtremeFibres& fibres);

}  // namespace brq_thinwall
