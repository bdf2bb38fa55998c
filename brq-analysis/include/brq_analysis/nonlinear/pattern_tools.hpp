// Tangents on a fixed sparse structure, and the work buffers of one Newton-type analysis.
//
// A fixed-pattern list is a base part written once followed by one slot per entry of a template
// matrix; every matrix built from it (brq_assembly::csc_from_triplets) has the union of both
// patterns, so one symbolic analysis serves every factorisation (refactor_kt).
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "brq_assembly/bar_kinematics.hpp"
#include "brq_assembly/dof_map.hpp"
#include "brq_assembly/triplets.hpp"
#include "brq_analysis/nonlinear/low_rank_rest.hpp"
#include "brq_solver/csc_matrix.hpp"
#include "brq_solver/factors.hpp"
#include "brq_solver/solve_result.hpp"
#include "brq_solver/sparse_ldlt.hpp"

namespace brq_analysis::nonlinear {

// (row, column, scale·value) of every stored entry, column by column, stored order within each.
std::vector<brq_assembly::Triplet> csc_triplets(const brq_solver::CscMatrix& matrix, double scale);

// Writes −kg into the slots made from `templ` (one slot per template entry, template order);
// template entries that kg lacks get −0.0. Throws AssemblyError SparseBuild "geometric pattern
// escaped the structural template (KG subset invariant violated)" when kg has an entry outside
// the template; the slots written before stay written.
void write_kg_slots(const brq_solver::CscMatrix& templ, const brq_solver::CscMatrix& kg,
                    std::span<brq_assembly::Triplet> slots);

// Every free–free position of every bar's 12×12 block (values 0.0): the structure of any geometric
// stiffness of these bars, whatever the axial forces, roll angles, offsets or support frames.
brq_solver::CscMatrix geometric_template(std::span<const brq_assembly::BarKinematics> bars,
                                         const brq_assembly::DofMap& dofs);

// Work vectors of one analysis, zero-filled at creation and overwritten by the loops.
struct NewtonScratch {
  std::vector<double> load;      // λ·F, free DOFs
  std::vector<double> residual;  // free DOFs
  std::vector<double> f_int;     // six per node
  std::vector<double> u_trial;   // free DOFs
  std::vector<double> rhs;       // free DOFs × 1 column

  NewtonScratch(std::size_t n_free, std::size_t n_full);
};

// The held symbolic analysis and factor of one analysis, and the matrix written before each
// factorisation (its pattern kept, its values rewritten); all start empty.
struct FactorSlots {
  std::optional<brq_solver::SharedSymbolic> symbolic;
  std::optional<brq_solver::LdltFactor> factor;
  brq_solver::CscMatrix matrix;
  brq_solver::RefactorCache layout;  // the matrix laid out for the refactorisations
  // Memory a first factorisation takes over when it is large enough (a finished factor's, whose
  // pages are already mapped); every value is rewritten.
  std::vector<double> spare;
  LowRankRest rest;  // the tangent's part outside `factor`, prepared for it; empty when symmetric
  bool analysed_ahead = false;  // `symbolic` made by analyse_kt, no factorisation on it yet
};

// Analyses `matrix`'s pattern into the analysis slot and lays it out for the refactorisations
// (its values do not matter); the analysis slot stays empty on failure.
brq_solver::SolveStatus analyse_kt(FactorSlots& slots, const brq_solver::CscMatrix& matrix);

// Refactors the held factor on the held analysis when both exist; otherwise analyses `matrix`
// unless analyse_kt laid out the held analysis for its pattern (the new analysis is kept whatever
// the numeric outcome) and factors on it, in `spare` when it can hold the factor. After success the factor slot holds the factor
// of `matrix`; errors come back unchanged.
brq_solver::SolveStatus refactor_kt(FactorSlots& slots, const brq_solver::CscMatrix& matrix);

}  // namespace brq_analysis::nonlinear
