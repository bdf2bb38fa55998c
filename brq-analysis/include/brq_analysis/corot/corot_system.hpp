// Co-rotational frame system and its Newton solver.
//
// CorotSystem::build checks the model surface (one load case of nodal forces, prismatic bars,
// rigid un-rotated supports, no cables), numbers it and builds one element per bar and the fixed
// tangent pattern. Its three operations are pure: eval_all (every element at a state), residual
// (out-of-balance force, its reference magnitude and rounding floor) and tangent (the sparse
// consistent tangent).
// solve_nonlinear drives them with load substeps, Newton iterations and a halving line search;
// the arc-length and ruin-load drivers call them directly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "brq_analysis/corot/corot_element.hpp"
#include "brq_analysis/corot/nonlinear_error.hpp"
#include "brq_assembly/dof_map.hpp"
#include "brq_assembly/load_vectors.hpp"
#include "brq_assembly/triplets.hpp"
#include "brq_analysis/nonlinear/fixed_pattern.hpp"
#include "brq_analysis/nonlinear/low_rank_rest.hpp"
#include "brq_model/model.hpp"
#include "brq_solver/csc_matrix.hpp"

namespace brq_analysis::corot {

// All fields required; the Python layer supplies 30, 1e-10, 0, 1e-12, 0, 1, 40.
struct CorotOptions {
  std::uint64_t max_iterations = 30;  // Newton iterations per substep
  double tol_rel = 1e-10;
  double tol_abs = 0.0;
  double tol_energy_rel = 1e-12;
  double tol_energy_abs = 0.0;
  std::uint64_t substeps = 1;
  std::uint64_t max_backtracks = 40;  // line-search trials per iteration
};

// Throws NonlinearError BadOptions for the first violated rule, in the order max_iterations,
// substeps, max_backtracks, tol_rel, tol_abs, tol_energy_rel, tol_energy_abs.
void validate_options(const CorotOptions& options);

struct BarVector12 {
  std::int64_t bar = 0;
  std::array<double, 12> values{};
};
struct BarDeformations {
  std::int64_t bar = 0;
  std::array<double, 7> values{};  // ubar, s1x, s1y, s1z, s2x, s2y, s2z
};

struct CorotResults {
  std::vector<double> displacements;  // six per node: dx, dy, dz, total rotation vector
  std::vector<double> reactions;      // Σ element end forces − load, six per node
  std::vector<BarVector12> bar_forces;  // co-rotated frame; index 6 is N, tension-positive
  std::vector<BarDeformations> bar_deformations;
  std::vector<double> residual_trace;
  std::vector<std::int64_t> node_ids;
  std::uint64_t iterations = 0;
};

// One tangent entry of an element: slot in the triplet list, local rows e and f (0..11).
struct ScatterEntry {
  std::size_t slot = 0;
  std::uint8_t e = 0;
  std::uint8_t f = 0;
};

// The element that failed an evaluation.
struct EvalFailure {
  std::int64_t bar = 0;
  CorotInvalid invalid;
};

using Evaluations = std::vector<CorotElementEval>;

// A node whose load carries a moment. The moment stays the spatial moment given: its work on the
// node's spin δω = J(ψ)·δψ makes J(ψ)ᵀ·M the generalized force on the rotation-vector unknowns.
struct NodalMoment {
  std::size_t node = 0;
  std::array<double, 3> moment{};                      // global axes, from the full load vector
  std::array<std::optional<std::size_t>, 3> equation;  // free equations of rx, ry, rz
  // Positions of the (rx..rz) × (rx..rz) block in the tangent's stored values, row by row;
  // nothing where a component is blocked.
  std::array<std::optional<std::size_t>, 9> value;
};

// The out-of-balance force of a state and the magnitudes its tolerance is measured against. Each
// entry has a rounding floor of its own, that of the element forces at its node.
struct ResidualNorms {
  double norm = 0.0;          // ‖r‖∞; NaN when r holds a NaN or infinite entry
  double reference = 0.0;     // max(|load|, largest free |f_int|, largest element end force)
  double floor = 0.0;         // the rounding floor of the largest entry (finite, ≥ 0)
  double beyond_floor = 0.0;  // the largest entry above its own floor (0 when there is none)
};

// The residual tolerance: T = max(tol_rel·reference, tol_abs) when some entry above its own floor
// exceeds T, else max(T, floor), which the norm then meets: a norm within it is one whose every
// entry lies within T or within its own floor.
double residual_tolerance(const ResidualNorms& norms, double tol_rel, double tol_abs);
// The tolerance of a state that the load has just moved away from, by `load_increment` (the
// largest change of a load component): the floor counts only when the increment is itself within
// max(tol_rel·reference, tol_abs). Otherwise a load step under the floor (a small load, or one
// substep of it) would pass without an iteration and stay unapplied.
double entry_tolerance(const ResidualNorms& norms, double tol_rel, double tol_abs, double load_increment);

struct CorotSystem {
  brq_assembly::DofMap dof_map;
  brq_assembly::LoadVectors loads;  // `full` six per node, `rhs` = F on the free DOFs
  std::vector<CorotElement> elements;
  std::vector<std::vector<ScatterEntry>> scatter;
  std::vector<brq_assembly::Triplet> triplets;  // the pattern: full 12×12 blocks, element order
  std::size_t n_free = 0;
  std::size_t n_full = 0;
  // The compressed pattern of `triplets` and, per slot, its position in the stored values.
  brq_solver::CscMatrix pattern;
  std::vector<std::size_t> slot_position;
  // The sums of the tangent (items 144·element + 12·e + f) and of the internal forces (items
  // 2·element + end, one sum per node), in element order.
  nonlinear::EntrySources tangent_sources;
  nonlinear::EntrySources node_sources;
  std::vector<NodalMoment> moments;  // node order; only nodes with a non-zero moment

  // Every acceptance check, in order; throws NonlinearError.
  static CorotSystem build(const brq_model::Model& model);

  // The six-per-node vector of u: free components from u, blocked ones 0.0.
  void expand(std::span<const double> u, std::span<double> u_full) const;

  // Writes the six-per-node vector of u into u_full, then evaluates every element on the worker
  // pool; the failure of the first failing element in element order is the one reported.
  std::variant<Evaluations, EvalFailure> eval_all(std::span<const double> u, std::span<double> u_full) const;
  // The same into `out`, whose storage is reused (its entries are unspecified after a failure).
  std::optional<EvalFailure> eval_all(std::span<const double> u, std::span<double> u_full, Evaluations& out) const;

  // The external load λ·F on the free DOFs at the state u_full (six per node): the forces as
  // given, each applied moment as its generalized force λ·J(ψ)ᵀ·M.
  void external_load(double lambda, std::span<const double> u_full, std::span<double> f_ext) const;
  // The same over all six components of every node (blocked ones included), from the full load.
  void external_load_full(double lambda, std::span<const double> u_full, std::span<double> f_full) const;

  // r = f_ext − f_int on the free DOFs and its norms. f_ext must hold n_free entries, f_int n_full.
  ResidualNorms residual(const Evaluations& evals, std::span<const double> f_ext, std::span<double> f_int,
                         std::span<double> r) const;

  // The symmetrised element tangents summed on the fixed pattern (slot order, like
  // brq_assembly::csc_from_triplets of the triplet list), written into k and returned: k takes
  // the pattern when it has none of this size (first use), afterwards only its values change.
  // The applied moments at load factor λ and state u_full add the symmetric part of their load
  // stiffness −λ·∂(J(ψ)ᵀ·M)/∂ψ; without moments λ and u_full are not read.
  const brq_solver::CscMatrix& tangent(const Evaluations& evals, double lambda, std::span<const double> u_full,
                                       brq_solver::CscMatrix& k) const;
  // The rest of that load stiffness, its skew part, on the loaded nodes' free rotation equations
  // (not prepared). Empty without moments, and beyond kMaxRestEquations equations, where the
  // Newton iteration makes do with the symmetric part.
  nonlinear::LowRankRest skew_load_rest(double lambda, std::span<const double> u_full) const;
  static constexpr std::size_t kMaxRestEquations = 96;

  // Σ element end forces at each node, six per node.
  void internal_forces(const Evaluations& evals, std::span<double> f_int) const;
};

// One load case of nodal forces with large displacements; throws NonlinearError.
CorotResults solve_nonlinear(const brq_model::Model& model, const CorotOptions& options);

}  // namespace brq_analysis::corot
