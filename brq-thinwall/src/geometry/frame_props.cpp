// Extreme fibres and the frame section record of a thin-walled section.
#include "brq_thinwall/frame_props.hpp"

#include <algorithm>

namespace brq_thinwall {

// Each of vy, wy, vz and wz is the farthest node distance from c on one side of one axis; straight
// branches reach their extremes at nodes.
ExtremeFibres extreme_fibres(const WallGraph& graph, Point c) {
  ExtremeFibres e;
  for (const Point& p : graph.nodes) {
    e.vy = std::max(e.vy, p.y - c.y);
    e.wy = std::max(e.wy, c.y - p.y);
    e.vz = std::max(e.vz, p.z - c.z);
    e.wz = std::max(e.wz, c.z - p.z);
  }
  return e;
}

brq_model::Props to_props(const ThinWallProps& p, const ExtremeFibres& f) {
  // The polar moment is taken as iy + iz about the centroid; exty and extz are value-initialised.
  return {.sx = p.area, .sy = p.a_sy, .sz = p.a_sz, .ix = p.j, .iy = p.iy, .iz = p.iz, .ipol = p.iy + p.iz,
          .vy = f.vy, .wy = f.wy, .vz = f.vz, .wz = f.wz, .exty = {}, .extz = {}};
}

}  // namespace brq_thinwall
