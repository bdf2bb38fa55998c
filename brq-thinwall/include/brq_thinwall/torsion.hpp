// St-Venant torsion of a wall graph: open walls, or the shear flows of the declared cells.
#pragma once

#include <span>
#include <vector>

#include "brq_thinwall/wall_graph.hpp"

namespace brq_thinwall::torsion {

// Sum of L/t over the cell's entries (0 for an empty cell).
double cell_perimeter_compliance(const WallGraph& graph, std::size_t cell);

struct Torsion {
  double j = 0.0;
  std::vector<double> cell_flows;  // St-Venant flow of each cell at a unit rate of twist (G = 1)
};

// J = sum(t^3*L/3) without cells, 4*A^2/C for one cell, sum(2*A_k*q_k) for several (SingularTorsion
// when their system is singular, or when there are more cells than branches). Expects a validated
// graph and its cell areas.
Torsion saint_venant(const WallGraph& graph, std::span<const double> cell_areas);

// Net cell flow along each branch walked a -> b: sum of sign*q_k over the cells using it.
std::vector<double> branch_flows(const WallGraph& graph, std::span<const double> cell_flows);

}  // namespace brq_thinwall::torsion
