// The linear static kernel: number, assemble and factor once, then solve any batch of load
// cases with one multi-column solve, a residual gate per case and the recovery of every case.
//
// Call order of a full solve: brq_model::validate → StaticPipeline::build_prevalidated →
// solve_cases (→ solve_cases_prepared → solve_gated → residual_gate → recover_cases).
// A pipeline is never changed once built: callers that need another stiffness build another.
// Every failure throws AnalysisError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "brq_analysis/results/case_result.hpp"
#include "brq_analysis/results/static_results.hpp"
#include "brq_assembly/bar_kinematics.hpp"
#include "brq_assembly/dof_map.hpp"
#include "brq_assembly/load_vectors.hpp"
#include "brq_assembly/node_rotations.hpp"
#include "brq_assembly/springs.hpp"
#include "brq_model/model.hpp"
#include "brq_solver/csc_matrix.hpp"
#include "brq_solver/factors.hpp"

namespace brq_analysis {

// (full index, value) of a prescribed support displacement, support-frame components.
using Prescribed = std::pair<std::size_t, double>;

// Dense column-major solution matrix: column j holds the free-DOF solution of case j.
struct SolutionMatrix {
  std::size_t rows = 0;
  std::size_t cols = 0;
  std::vector<double> values;  // entry (i, j) at values[i + j·rows]

  SolutionMatrix() = default;
  SolutionMatrix(std::size_t r, std::size_t c) : rows(r), cols(c), values(r * c, 0.0) {}
  std::span<double> column(std::size_t j) { return {values.data() + j * rows, rows}; }
  std::span<const double> column(std::size_t j) const { return {values.data() + j * rows, rows}; }
};

// The first `count` vectors as the columns of an n-row matrix (at least one column); a vector
// shorter than n is padded with zeros, a longer one cut. Copied column by column on the pool.
SolutionMatrix load_columns(std::size_t n, std::size_t count, const std::vector<std::vector<double>>& loads);

// The fixed-end forces of one loaded bar (`bar` its position): local axes, releases condensed.
using BarFixedEnd = brq_assembly::LoadedBar;

// The loads of a batch of cases split by kind, one entry per case in case order.
struct CaseLoads {
  std::vector<std::vector<double>> full;               // six per node, global axes
  std::vector<std::vector<double>> free;               // one per equation
  // Fixed-end forces of the bars that have any, by ascending bar position; the others have none.
  std::vector<std::vector<BarFixedEnd>> bar_equiv;
  // Loads met by the condensation of the loaded released bars (may be shorter: none).
  std::vector<std::vector<brq_assembly::ReleasedLoad>> released_loads;
  std::vector<std::vector<Prescribed>> prescribed;

  // Appends one case's vectors (the right-hand side as `free`, the bars' non-zero fixed-end
  // forces as `bar_equiv`).
  void push_back(brq_assembly::LoadVectors v);
  void push_back(brq_assembly::CompactLoadVectors v);
  // Moves the cases of `more` behind these.
  void append(CaseLoads&& more);
};

// One case solved outside a batch.
struct SolvedCase {
  brq_assembly::LoadVectors loads;
  std::vector<double> u_full;  // six per node, global axes
  std::vector<double> u_free;  // n_free values
};

struct StaticPipeline {
  brq_assembly::DofMap dofs;
  brq_assembly::NodeRotations rotations;            // one per node
  std::vector<brq_assembly::BarKinematics> bars;    // model bar order
  std::vector<brq_assembly::SpringTriplet> springs; // full indices, support frames
  brq_solver::CscMatrix stiffness;                  // n_free × n_free, both triangles
  brq_solver::CholeskyFactor factor;                // of `stiffness`
  // The stages of the ordering `factor` was made in when AMD's left a pivot in doubt (factorise),
  // for the factors of the same structure that other solves make; empty otherwise.
  std::vector<std::int64_t> elimination_stages;
  brq_model::Index index;                           // taken over from validation

  // `model` must have passed brq_model::validate, whose index is handed over. Refuses a model
  // with cable elements (CableRegime); numbering, kinematics, springs and stiffness failures are
  // Assembly errors. A factor of AMD's ordering that breaks down or leaves a pivot in doubt
  // (brq_solver::mechanism_suspicion) is made again in an ordering that eliminates away from where
  // the structure is held (each pivot then that of a part still held): when that one factors and
  // keeps no pivot that is only rounding, it serves the solves, whose gate judges each case; else
  // the model is a mechanism, a Solve error naming the unknown of the first factor's pivot. A
  // mechanism whose pivots rounding leaves positive and clear of doubt is refused by its solves
  // (solve_gated).
  static StaticPipeline build_prevalidated(const brq_model::Model& model, brq_model::Index index);
  // The same in two steps, so that other work can run beside the factorisation: everything but
  // `factor`, then factorise(), which fills it (the Solve error when not positive definite).
  static StaticPipeline assemble_prevalidated(const brq_model::Model& model, brq_model::Index index);
  void factorise();
  // Drops the factor and the stiffness once every case is solved. With several workers and a
  // large factor it also hands the freed pages back to the system: they sit in the workers'
  // arenas, beside what the recovery allocates. A small solve keeps them, which the next solve
  // reuses instead of faulting fresh pages.
  void release_solver();

  // Every case of `cases`, in order, with the node map of `model`.
  StaticResults solve_cases(const brq_model::Model& model,
                            std::span<const brq_model::LoadCase> cases) const;
  std::vector<CaseResult> solve_cases_prepared(const brq_model::Model& model,
                                               std::span<const brq_model::LoadCase> cases) const;

  // U (n_free × max(count, 1)) with column i = K⁻¹ · loads[i], residual-gated. The solve carries
  // the condition probe of the factor, with no case too: a mechanism is refused whatever the loads.
  SolutionMatrix solve_gated(std::span<const brq_model::LoadCase> cases, std::size_t count,
                             const std::vector<std::vector<double>>& loads) const;

  // Checks that each case's solution keeps about three digits, measured on the system scaled to a
  // unit diagonal (so in any units). A factor whose condition probe (made here by one more solve)
  // marks a mechanism throws a Solve error first, named at its rounding pivot (NearSingular when
  // the probe is not finite). Then each case: the error bound of its residual against the probe,
  // else one refinement step with the same factor (its line tighter the larger the condition),
  // whose refined column then replaces that of U. The first case (in case order) that still fails throws
  // a Solve error: a mechanism named at the factor's rounding pivot when it has one, else
  // NearSingular naming the case's id. Nothing to do without cases.
  void residual_gate(std::span<const brq_model::LoadCase> cases, std::size_t count,
                     const std::vector<std::vector<double>>& loads, SolutionMatrix& u) const;

  // One case outside a batch: loads, spring correction, solve, gate, full displacements.
  SolvedCase solve_case(const brq_model::LoadCase& load_case) const;
  // The recovery of a case solved by solve_case (its u_full is recomputed identically).
  CaseResult recover_case_result(const brq_model::Model& model, const brq_model::LoadCase& load_case,
                                 const SolvedCase& solved) const;

  // Displacements, reactions and bar forces of every case of a batch, in case order; a case
  // whose displacements, end forces or reactions are not finite (finite data whose sums passed
  // the largest double) throws an Overflow Solve error naming its id and the first such value.
  std::vector<CaseResult> recover_cases(const brq_model::Model& model,
                                        std::span<const brq_model::LoadCase> cases, std::size_t count,
                                        const SolutionMatrix& u, const CaseLoads& loads) const;
  // The same, consuming the solution and the loads: the solution is released once every case's
  // full displacements are scattered, each case's loads once its block of cases is recovered, so
  // that neither is alive beside the finished records. Results bit for bit as above.
  std::vector<CaseResult> recover_cases(const brq_model::Model& model,
                                        std::span<const brq_model::LoadCase> cases, std::size_t count,
                                        SolutionMatrix&& u, CaseLoads&& loads) const;
  // The same with records in the placed form (BarRecords::placed: the end displacements of a bar
  // without releases read from its case's displacements, which must then stay unchanged), each
  // case's end forces written into its array of `records` (one per case; missing ones are
  // reserved as above). Every record reads as above, bit for bit.
  std::vector<CaseResult> recover_cases(const brq_model::Model& model,
                                        std::span<const brq_model::LoadCase> cases, std::size_t count,
                                        SolutionMatrix&& u, CaseLoads&& loads,
                                        std::vector<std::vector<EndForces>>&& records) const;

  // Node id → position in `nodes`; a later repeated id wins.
  static std::unordered_map<std::int64_t, std::size_t> node_index(
      std::span<const brq_model::Node> nodes);
};

// Validate, build, solve every load case of the model.
StaticResults solve_static(const brq_model::Model& model);

// brq_model::validate with its ModelError thrown as the Model analysis error.
brq_model::Index validate_for_analysis(const brq_model::Model& model);

// Throws CableRegime{subject, remedy} when `model` has cable elements, which the linear drivers
// do not take.
void refuse_cable_elements(const brq_model::Model& model, const char* subject, const char* remedy);

// The right-hand-side share of springs that tie a free component to a prescribed one: for each
// spring (row, col, k) with k != 0 and a free row, F[eq(row)] −= k · (first prescribed value at
// col). Nothing when either list is empty.
void fold_spring_kfp_into(std::span<const brq_assembly::SpringTriplet> springs,
                          std::span<const std::optional<std::size_t>> dof_map,
                          std::span<const Prescribed> prescribed, std::span<double> f);

// y = K·x over the stored entries (both triangles stored, so the full product). Columns whose x
// entry is exactly 0 are skipped. Throws std::invalid_argument when x or y is shorter than K.
void sparse_matvec(const brq_solver::CscMatrix& k, std::span<const double> x, std::span<double> y);

}  // namespace brq_analysis
