// Point and edge tests against a boundary through its grid of edges.
#include "indexed_boundary.hpp"

#include "brq_model/interrupt.hpp"
#include "segments.hpp"

namespace brq_thinwall::polygon {

IndexedBoundary::IndexedBoundary(std::span<const Point> boundary)
    : cells_(ring_edges(boundary)), rows_(ring_edges(boundary)) {}

bool IndexedBoundary::on_boundary(Point p) const {
  return cells_.any_near(Edge{p, p}, [&](std::size_t i) { return on_segment(p, cells_.edge(i).a, cells_.edge(i).b); });
}

bool IndexedBoundary::inside_even_odd(Point p) const {
  // Only edges whose z-range holds p.z can cross the ray; the parity needs no order.
  bool inside = false;
  rows_.each_in_row(p.z, [&](std::size_t i) {
    if (ray_crosses(p, rows_.edge(i).b, rows_.edge(i).a)) inside = !inside;
  });
  return inside;
}

bool IndexedBoundary::met_by(std::span<const Point> other) const {
  brq_model::InterruptPoll poll(256);
  for (const Edge& q : ring_edges(other)) {
    poll.tick();
    if (cells_.any_near(q, [&](std::size_t j) { return segments_meet(q.a, q.b, cells_.edge(j).a, cells_.edge(j).b); }))
      return true;
  }
  return false;
}

}  // namespace brq_thinwall::polygon
