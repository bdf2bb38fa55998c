// Bowyer-Watson insertion: a super-triangle encloses the points; each point is located by a walk
// from the last created triangle, the triangles whose circumcircle holds it strictly are found by
// flood fill and replaced by a fan from the point to the cavity boundary.
#include "brq_analysis/delaunay/delaunay.hpp"

#include "brq_model/number_text.hpp"
#include "edge_map.hpp"
#include "point_checks.hpp"
#include "predicates.hpp"

#include <algorithm>
#include <limits>

namespace brq_analysis::delaunay {

namespace {

constexpr Index kNone = std::numeric_limits<Index>::max();

class Triangulator {
 public:
  explicit Triangulator(std::span<const Point> points)
      : n_(static_cast<Index>(points.size())), edges_(8 * points.size()) {
    pts_.reserve(points.size() + 3);
    pts_.assign(points.begin(), points.end());
    tris_.reserve(2 * points.size() + 8);  // a triangulation of n + 3 points has under 2n + 6
    stamps_.reserve(2 * points.size() + 8);
    add_super_triangle();
  }

  void insert(Index q);
  std::vector<Triangle> finish();

 private:
  void add_super_triangle();
  Index locate(const Point& p) const;
  void collect_bad(Index start, const Point& p);
  bool in_circle(Index t, const Point& p) const {
    const Triangle& tr = tris_[t];
    return detail::incircle(pts_[tr[0]], pts_[tr[1]], pts_[tr[2]], p) > 0;
  }
  bool right_of(Index a, Index b, const Point& p) const {
    return detail::orient(pts_[a], pts_[b], p) < 0;
  }
  Index owner(Index u, Index v) const { return edges_.find(u, v).value_or(kNone); }
  void enter_edges(Index t) {
    const Triangle& tr = tris_[t];
    edges_.set(tr[0], tr[1], t);
    edges_.set(tr[1], tr[2], t);
    edges_.set(tr[2], tr[0], t);
  }

  Index n_;
  std::vector<Point> pts_;  // the input points, then the three super-triangle vertices
  std::vector<Triangle> tris_;
  detail::EdgeMap edges_;
  std::vector<std::uint64_t> stamps_;  // visit mark per triangle position
  std::uint64_t stamp_ = 0;
  // Scratch reused from point to point.
  std::vector<Index> stack_, bad_;
  std::vector<std::pair<Index, Index>> cavity_edges_, boundary_;
  std::vector<std::uint64_t> edge_keys_;
};

void Triangulator::add_super_triangle() {
  double min_x = pts_[0][0], max_x = min_x, min_y = pts_[0][1], max_y = min_y;
  for (const Point& p : pts_) {
    min_x = std::min(min_x, p[0]);
    max_x = std::max(max_x, p[0]);
    min_y = std::min(min_y, p[1]);
    max_y = std::max(max_y, p[1]);
  }
  const double cx = (min_x + max_x) / 2.0, cy = (min_y + max_y) / 2.0;
  const double d = std::max({max_x - min_x, max_y - min_y, 1.0});
  const double big = 1'000'000.0 * d;
  const double half_root3 = 0.8660254037844386;
  pts_.push_back({cx, cy + big});
  pts_.push_back({cx - big * half_root3, cy - 0.5 * big});
  pts_.push_back({cx + big * half_root3, cy - 0.5 * big});
  const Point& s0 = pts_[n_];
  const Point& s1 = pts_[n_ + 1];
  const Point& s2 = pts_[n_ + 2];
  tris_.push_back(detail::orient(s0, s1, s2) > 0.0 ? Triangle{n_, n_ + 1, n_ + 2}
                                                    : Triangle{n_, n_ + 2, n_ + 1});
  stamps_.push_back(0);
  enter_edges(0);
}

// Walk towards p across edges that have p strictly on their far side. kNone when the walk fails
// (no admissible move, or more moves than the triangulation can need).
Index Triangulator::locate(const Point& p) const {
  const std::size_t max_moves = 4 * tris_.size() + 63;
  Index t = static_cast<Index>(tris_.size() - 1);
  Index prev = kNone;
  for (std::size_t moves = 0;;) {
    const auto [a, b, c] = tris_[t];
    Index next = kNone;
    const bool out_ab = right_of(a, b, p);
    if (out_ab) next = owner(b, a);
    if (next == kNone || next == prev) {
      next = kNone;
      const bool out_bc = right_of(b, c, p);
      if (out_bc) next = owner(c, b);
      if (next == kNone || next == prev) {
        next = kNone;
        if (!right_of(c, a, p)) return out_ab || out_bc ? kNone : t;
        next = owner(a, c);
        if (next == kNone || next == prev) return kNone;
      }
    }
    if (moves == max_moves) return kNone;
    ++moves;
    prev = t;
    t = next;
  }
}

void Triangulator::collect_bad(Index start, const Point& p) {
  bad_.clear();
  if (start != kNone && in_circle(start, p)) {
    stamps_[start] = stamp_;
    stack_.assign(1, start);
    while (!stack_.empty()) {
      const Index t = stack_.back();
      stack_.pop_back();
      bad_.push_back(t);
      const Triangle tr = tris_[t];
      for (int k = 0; k < 3; ++k) {
        const Index o = owner(tr[(k + 1) % 3], tr[k]);
        if (o == kNone || stamps_[o] == stamp_) continue;
        stamps_[o] = stamp_;
        if (in_circle(o, p)) stack_.push_back(o);
      }
    }
  } else {
    for (Index t = 0; t < tris_.size(); ++t) {
      if (in_circle(t, p)) bad_.push_back(t);
    }
  }
  std::sort(bad_.begin(), bad_.end());
}

void Triangulator::insert(Index q) {
  ++stamp_;
  const Point p = pts_[q];
  collect_bad(locate(p), p);
  if (bad_.empty()) return;  // a point already inserted: no circumcircle holds it strictly

  // Cavity boundary: the directed edges of bad triangles whose reversal is not among them.
  cavity_edges_.clear();
  edge_keys_.clear();
  for (const Index t : bad_) {
    const Triangle& tr = tris_[t];
    for (int k = 0; k < 3; ++k) {
      const Index u = tr[k], v = tr[(k + 1) % 3];
      cavity_edges_.emplace_back(u, v);
      edge_keys_.push_back((std::uint64_t{u} << 32) | v);
    }
  }
  std::sort(edge_keys_.begin(), edge_keys_.end());
  boundary_.clear();
  for (const auto& [u, v] : cavity_edges_) {
    const std::uint64_t reversed = (std::uint64_t{v} << 32) | u;
    if (!std::binary_search(edge_keys_.begin(), edge_keys_.end(), reversed)) {
      boundary_.emplace_back(u, v);
    }
  }

  for (const auto& [u, v] : cavity_edges_) edges_.erase(u, v);
  // Remove from the highest position down, filling each hole with the last triangle.
  for (auto it = bad_.rbegin(); it != bad_.rend(); ++it) {
    const Index hole = *it;
    const Index last = static_cast<Index>(tris_.size() - 1);
    if (hole != last) {
      tris_[hole] = tris_[last];
      enter_edges(hole);
    }
    tris_.pop_back();
  }
  stamps_.resize(tris_.size());

  for (const auto& [u, v] : boundary_) {
    const Index t = static_cast<Index>(tris_.size());
    tris_.push_back({u, v, q});
    stamps_.push_back(0);
    enter_edges(t);
  }
}

std::vector<Triangle> Triangulator::finish() {
  std::vector<Triangle> out;
  out.reserve(tris_.size());
  for (const Triangle& t : tris_) {
    if (t[0] < n_ && t[1] < n_ && t[2] < n_) out.push_back(t);
  }
  return out;
}

}  // namespace

std::vector<Triangle> delaunay_core(std::span<const Point> points, std::span<const Index> order) {
  detail::check_points(points);
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (order[i] >= points.size()) {
      throw DelaunayError(brq_model::fmt(
          "delaunay insertion order entry {} names point {}, but there are {} points", i, order[i],
          points.size()));
    }
  }
  if (points.size() < 3) return {};
  Triangulator tri(points);
  for (const Index q : order) tri.insert(q);
  return tri.finish();
}

std::vector<Triangle> delaunay_hilbert(std::span<const Point> points) {
  const std::vector<Index> order = hilbert_insertion_order(points);
  std::vector<Triangle> tris = delaunay_core(points, order);
  for (Triangle& t : tris) {
    const auto [a, b, c] = t;
    if (b < a && c >= b) t = {b, c, a};
    else if (c < b && c < a) t = {c, a, b};
  }
  std::sort(tris.begin(), tris.end());
  return tris;
}

}  // namespace brq_analysis::delaunay
