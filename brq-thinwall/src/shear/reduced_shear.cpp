// Reduced shear areas: the shear flow of a unit shear force (first moments along the walls, made
// statically admissible by a spanning tree for open walls, or by flow balance at the nodes and
// compatibility around each cell), then its energy.
#include <cmath>
#include <utility>

#include "../geometry/branch_geometry.hpp"
#include "../lib/dense_solve.hpp"
#include "brq_thinwall/shear.hpp"
#include "brq_thinwall/thinwall_error.hpp"

namespace brq_thinwall::shear {

namespace {

using E = ThinWallError;

// mean is the centroid coordinate, so every offset that of() yields is taken from the centroid.
struct Coordinate {
  bool along_z;
  double mean;
  double of(const Point& p) const { return along_z ? p.z : p.y; }
};

// Flow along a branch walked from `from` to `to`, starting at q0.
struct WalkedFlow {
  double q0, t_l, c_start, c_end;  // c relative to the centroid
  // The result is q0 plus t_l times the integral of the linearly varying offset from 0 to u. So
  // at(1) = q0 + t_l·(c_start + c_end)/2, the flow at the far end.
  double at(double u) const { return q0 + t_l * (c_start * u + (c_end - c_start) * u * u / 2.0); }
};

double energy(const WalkedFlow& f, double length, double thickness) {
  // Boole's rule with weights 7, 32, 12, 32, 7 over 90 integrates q²/t along the branch. It is
  // exact here because q is quadratic in u, so q² is quartic.
  const double q[] = {f.at(0.0), f.at(0.25), f.at(0.5), f.at(0.75), f.at(1.0)};
  return length / 90.0 * (7 * q[0] * q[0] + 32 * q[1] * q[1] + 12 * q[2] * q[2] + 32 * q[3] * q[3] + 7 * q[4] * q[4]) /
         thickness;
}

double first_moment(const WallGraph& g, const Branch& b, const Coordinate& c) {
  // This equals the flow a branch adds end to end, at(1) − q0, taken with its own t_l.
  return b.thickness * length_of(g, b) * ((c.of(start_of(g, b)) - c.mean) + (c.of(end_of(g, b)) - c.mean)) / 2.0;
}

struct Tree {
  std::vector<std::size_t> order;  // visit order
  std::vector<std::size_t> parent_node, parent_branch;
};

// Depth-first from node 0, neighbours in branch order; throws for a disconnected graph.
Tree spanning_tree(const WallGraph& g) {
  const std::size_t n = g.nodes.size();
  std::vector<std::vector<std::pair<std::size_t, std::size_t>>> adjacent(n);  // (neighbour, branch)
  for (std::size_t i = 0; i < g.branches.size(); ++i) {
    adjacent[g.branches[i].a].push_back({g.branches[i].b, i});
    adjacent[g.branches[i].b].push_back({g.branches[i].a, i});
  }
  // A parent of n and a branch of branches.size() mark the root and any unreached node.
  Tree t{{}, std::vector<std::size_t>(n, n), std::vector<std::size_t>(n, g.branches.size())};
  std::vector<bool> visited(n, false);
  std::vector<std::size_t> stack{0};
  visited[0] = true;
  while (!stack.empty()) {
    const std::size_t node = stack.back();
    stack.pop_back();
    t.order.push_back(node);
    for (const auto& [next, branch] : adjacent[node]) {
      // A node is marked visited when pushed, not when popped, so each node enters the stack once.
      if (visited[next]) continue;
      visited[next] = true;
      t.parent_node[next] = node;
      t.parent_branch[next] = branch;
      stack.push_back(next);
    }
  }
  if (t.order.size() != n) throw E(E::NonFiniteInput{"shear first-moment (disconnected graph)"});
  return t;
}

double open_energy(const WallGraph& g, const Coordinate& c) {
  const Tree tree = spanning_tree(g);
  std::vector<double> q(g.nodes.size(), 0.0);
  double e = 0.0;
  // The visit order is walked backwards, skipping the root at index 0, so each node's children
  // have added their flows into q[node] before its own branch is walked. A leaf starts at zero
  // flow.
  for (std::size_t k = tree.order.size(); k-- > 1;) {
    const std::size_t node = tree.order[k];
    const Branch& b = g.branches[tree.parent_branch[node]];
    const std::size_t parent = tree.parent_node[node];
    const WalkedFlow f{q[node], b.thickness * length_of(g, b), c.of(g.nodes[node]) - c.mean,
                       c.of(g.nodes[parent]) - c.mean};
    e += energy(f, length_of(g, b), b.thickness);
    // The parent receives the flow at the branch's far end, which is f.at(1).
    q[parent] += q[node] + first_moment(g, b, c);
  }
  return e;
}

double closed_energy(const WallGraph& g, const Coordinate& c) {
  // The tree itself is discarded; the call only throws for a disconnected graph.
  spanning_tree(g);  // connectivity
  const std::size_t nodes = g.nodes.size(), n = g.branches.size();
  // There is one unknown start flow per branch and one row per node balance (less one) plus one
  // per cell. A four-node box with one cell needs four branches: 4 = 3 + 1.
  if (n != nodes - 1 + g.cells.size()) throw E(E::SingularTorsion{});
  std::vector<double> m(n * n, 0.0), rhs(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {  // flow balance; the last node's row is implied
    const Branch& b = g.branches[i];
    // Row j balances node j: +1 for a branch leaving it, −1 for a branch arriving. A branch's open
    // first moment is delivered at its end node.
    if (b.a + 1 < nodes) m[b.a * n + i] += 1.0;
    if (b.b + 1 < nodes) {
      m[b.b * n + i] -= 1.0;
      rhs[b.b] += first_moment(g, b, c);
    }
  }
  for (std::size_t k = 0; k < g.cells.size(); ++k) {  // no relative slip around a cell
    const std::size_t row = nodes - 1 + k;
    for (const CellEntry& e : g.cells[k]) {
      const Branch& b = g.branches[e.branch];
      const double sign = e.sign >= 0 ? 1.0 : -1.0, l = length_of(g, b), t = b.thickness;
      // This is the mean of the open part of at(u) over the branch: t·l·(c_start/2 + (c_end −
      // c_start)/6).
      const double mean_open = t * l * ((c.of(start_of(g, b)) - c.mean) / 3.0 + (c.of(end_of(g, b)) - c.mean) / 6.0);
      // The cell row requires the sum of sign·(l/t)·(q0 + mean_open) around the cell to be zero.
      m[row * n + e.branch] += sign * l / t;
      rhs[row] -= sign * (l / t) * mean_open;
    }
  }
  const std::vector<double> q0 = solve_dense(std::move(m), std::move(rhs), Pivoting::Partial);
  double e = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const Branch& b = g.branches[i];
    // Unlike the open walk, every branch is walked from its start a to its end b, starting at the
    // solved flow q0[i].
    const WalkedFlow f{q0[i], b.thickness * length_of(g, b), c.of(start_of(g, b)) - c.mean,
                       c.of(end_of(g, b)) - c.mean};
    e += energy(f, length_of(g, b), b.thickness);
  }
  return e;
}

}  // namespace

std::optional<double> reduced_shear(const WallGraph& g, const ThinWallProps& p, bool along_z) {
  const double inertia = along_z ? p.iy : p.iz;
  if (!std::isfinite(inertia)) throw E(E::NonFiniteInput{"shear inertia"});
  // A principal inertia below 1e-12 of iy + iz gives no shear area rather than a division by a
  // near-zero inertia.
  if (inertia <= 1e-12 * (p.iy + p.iz)) return std::nullopt;
  const Coordinate c{along_z, along_z ? p.centroid.z : p.centroid.y};
  const double e = g.cells.empty() ? open_energy(g, c) : closed_energy(g, c);
  if (!(std::isfinite(e) && e > 0.0)) throw E(E::NonFiniteInput{"shear energy"});
  // The flows are first moments not divided by the inertia, so the area is the inertia squared
  // over their energy.
  return inertia * inertia / e;
}

}  // namespace brq_thinwall::shear
