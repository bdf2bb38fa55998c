// St-Venant torsion: open walls, Bredt's single cell, and the shear flows of several cells.
#include <cmath>
#include <utility>

#include "../geometry/branch_geometry.hpp"
#include "../lib/dense_solve.hpp"
#include "brq_thinwall/thinwall_error.hpp"
#include "brq_thinwall/torsion.hpp"

namespace brq_thinwall::torsion {

namespace {

using E = ThinWallError;

// Gaussian elimination without row exchanges on the cells x cells compliance matrix.
std::vector<double> cell_flows(const WallGraph& g, std::span<const double> areas) {
  const std::size_t n = g.cells.size();
  // More cells than walls cannot be independent loops; refused before the dense system.
  if (n > g.branches.size()) throw E(E::SingularTorsion{});
  std::vector<double> m(n * n, 0.0), rhs(n);
  for (std::size_t k = 0; k < n; ++k) {
    // The diagonal is the whole-cell compliance. Each wall shared with cell l subtracts its l/t
    // once per matching pair of entries, and the right side is twice the cell's area.
    m[k * n + k] = cell_perimeter_compliance(g, k);
    rhs[k] = 2.0 * areas[k];
    for (std::size_t l = 0; l < n; ++l) {
      if (l == k) continue;
      for (const CellEntry& ek : g.cells[k])
        for (const CellEntry& el : g.cells[l]) {
          if (ek.branch != el.branch) continue;
          const Branch& b = g.branches[ek.branch];
          m[k * n + l] -= length_of(g, b) / b.thickness;
        }
    }
  }
  return solve_dense(std::move(m), std::move(rhs), Pivoting::None);
}

}  // namespace

double cell_perimeter_compliance(const WallGraph& g, std::size_t cell) {
  double c = 0.0;
  // The entry sign is ignored: every wall of the cell adds its length over thickness.
  for (const CellEntry& e : g.cells[cell]) {
    const Branch& b = g.branches[e.branch];
    c += length_of(g, b) / b.thickness;
  }
  return c;
}

Torsion saint_venant(const WallGraph& g, std::span<const double> areas) {
  Torsion t;
  if (g.cells.empty()) {
    // For open walls, J is the sum of t³·l/3 over the branches.
    for (const Branch& b : g.branches) t.j += b.thickness * b.thickness * b.thickness * length_of(g, b) / 3.0;
  } else if (g.cells.size() == 1) {
    const double c = cell_perimeter_compliance(g, 0);
    if (!(std::isfinite(c) && c > 0.0)) throw E(E::NonFiniteInput{"torsion J"});
    // This is Bredt's single cell. For a unit square with t = 0.1, the compliance is 40, so J =
    // 4/40 = 0.1 and the flow is 2/40 = 0.05.
    t.j = 4.0 * areas[0] * areas[0] / c;
    t.cell_flows = {2.0 * areas[0] / c};
  } else {
    t.cell_flows = cell_flows(g, areas);
    // J is twice each cell's area times its flow, summed over the cells.
    for (std::size_t k = 0; k < areas.size(); ++k) t.j += 2.0 * areas[k] * t.cell_flows[k];
  }
  if (!std::isfinite(t.j)) throw E(E::NonFiniteInput{"torsion J"});
  return t;
}

std::vector<double> branch_flows(const WallGraph& g, std::span<const double> flows) {
  // An open section has no cell flows and gets no branch flows.
  if (flows.empty()) return {};
  std::vector<double> q(g.branches.size(), 0.0);
  for (std::size_t k = 0; k < g.cells.size(); ++k)
    for (const CellEntry& e : g.cells[k]) q[e.branch] += (e.sign >= 0 ? 1.0 : -1.0) * flows[k];
  return q;
}

}  // namespace brq_thinwall::torsion
