// Extreme fibres and the frame section record of a thin-walled section.
#include "brq_thinwall/frame_props.hpp"

#include <algorithm>

namespace brq_thinwall {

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
  brq_model::Props out;
  out.sx = p.area;
  out.sy = p.a_sy;
  out.sz = p.a_sz;
  out.ix = p.j;
  out.iy = p.iy;
  out.iz = p.iz;
  out.ipol = p.iy + p.iz;
  out.vy = f.vy;
  out.wy = f.wy;
  out.vz = f.vz;
  out.wz = f.wz;
  return out;
}

}  // namespace brq_thinwall
