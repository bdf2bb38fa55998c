// Pieces of the staged second-order increment that stand on their own: the triplet list of a
// compressed-column matrix, and the geometric coupling of free equations to displaced supports.
#pragma once

#include <span>
#include <vector>

#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_assembly/triplets.hpp"
#include "brq_solver/csc_matrix.hpp"

namespace brq_analysis::gnl_increment {

// (row, column, value) of every stored entry, column by column, stored order within a column.
std::vector<brq_assembly::Triplet> csc_triplets(const brq_solver::CscMatrix& matrix);

// rhs[eq] += Σ_j G(i, j)·u_p(j) for every free end equation of every bar with a non-zero axial
// force, G being the bar's geometric block of −N assembled as in KG (release condensation,
// global axes, rigid end links, support frames). This is the geometric share of −K_fp·u_p: with
// it a displaced support couples into the tangent K_e − KG as the elastic fold couples it into
// K_e. `axial` holds one tension-positive force per pipeline bar, `u_p` six values per node (the
// prescribed values in the support frames, zeros elsewhere), `rhs` one value per free equation.
void fold_geometric_kfp(const StaticPipeline& pipe, std::span<const double> axial, std::span<const double> u_p,
                        std::span<double> rhs);

}  // namespace brq_analysis::gnl_increment
