// The material-nonlinear system: admission, numbering, one driver element per bar, the fixed
// tangent pattern, and the operations one Newton iteration is made of (element evaluation,
// out-of-balance force, tangent, factorisation on one symbolic analysis).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "brq_assembly/dof_map.hpp"
#include "brq_assembly/triplets.hpp"
#include "brq_elements/matrix12.hpp"
#include "brq_fiber/frame/fiber_frame_element.hpp"
#include "brq_fiber/matnl/material_nl.hpp"
#include "brq_solver/factors.hpp"
#include "brq_solver/csc_matrix.hpp"
#include "brq_solver/symbolic_factor.hpp"

namespace brq_fiber::matnl {

// The checks made before any numbering, in their order; throws MaterialNlError.
void admit(const brq_model::Model& model, std::span<const FiberBarSpec> specs, const MaterialNlOptions& options);

// Each of the four 3-vectors of an end pair turned by R (global to local) or by Rᵀ (local to global).
enum class Turn { ToLocal, ToGlobal };
std::array<double, 12> turned(const brq_elements::Mat3& r, const std::array<double, 12>& x, Turn turn);

struct FiberPart {
  frame::FiberFrameElement element;
  brq_elements::Mat3 r{};  // rows: local x, y, z in global components
};

struct DriverElem {
  std::int64_t bar = 0;
  std::array<std::size_t, 12> full{};  // full DOF indices, origin node then extremity
  brq_elements::Mat12 k_global{};      // linear bars: the elastic stiffness
  std::optional<FiberPart> fiber;
  std::size_t first_slot = 0;          // this bar's triplet slots, in local (e, f) order
  std::vector<std::array<std::uint8_t, 2>> slots;
};

using Evals = std::vector<std::optional<frame::FrameEval>>;  // per driver element

// How an evaluation of every fibre element reports a failure: the first failing bar in bar order
// (the start, whose failure names the bar), or any failing bar, the others then skipped as soon
// as it fails (a line-search trial, rejected whichever bar fails).
enum class Evaluation { FirstFailureInBarOrder, UntilAnyFails };

// A failed element evaluation: the bar and its error.
struct ElementFailure {
  std::int64_t bar = 0;
  frame::FrameElemError error;
};

// The out-of-balance force of a state. Its norm and tolerance are forces: a moment row counts as
// the moment over the model's size (NlSystem::row_weight), so that forces and moments weigh alike
// in N m, N mm or MN m.
struct Balance {
  std::vector<double> f_int;     // internal nodal forces, all DOFs
  std::vector<double> residual;  // λ·F − f_int on the free DOFs
  double norm = 0.0;             // max weighted |residual|; NaN when any entry or the tolerance is not finite
  double tolerance = 0.0;        // weighted, as the norm
};

// Whether every residual entry lies within the tolerance or within what the internal forces at its
// equation are known to; if not, what the largest entry beyond both failed: the larger of the two,
// weighted as the balance's norm.
struct FloorVerdict {
  bool within = false;
  double tolerance = 0.0;
};

struct NlSystem {
  brq_assembly::DofMap dofs;
  std::vector<double> load_full;  // six per node
  std::vector<double> load_free;  // per equation
  // Per equation: 1 on a force row, 1/size on a moment row, size the largest side of the box
  // around the bars' nodes (a length of the structure, not of its mesh).
  std::vector<double> row_weight;
  std::vector<DriverElem> elems;  // bar order
  std::vector<std::size_t> fiber_elems;  // positions of the fibre bars in `elems`
  std::vector<brq_assembly::Triplet> triplets;
  std::vector<std::int64_t> node_ids;
  frame::FrameSolveOptions frame_options;

  // The set-up after admission; throws MaterialNlError.
  static NlSystem build(const brq_model::Model& model, std::span<const FiberBarSpec> specs,
                        const MaterialNlOptions& options);

  std::vector<double> full_displacements(std::span<const double> u) const;

  // Every fibre element at u, warm-started from `warm` (empty: cold). Throws ElementFailure for a
  // failing bar, chosen by `mode`.
  Evals evaluate(std::span<const double> u, const Evals& warm,
                 Evaluation mode = Evaluation::FirstFailureInBarOrder) const;
  Balance balance(std::span<const double> u, const Evals& evals, double lambda, double tol_rel,
                  double tol_abs) const;
  // The symmetrised tangent on the fixed pattern.
  brq_solver::CscMatrix tangent(const Evals& evals) const;
  // How far the internal forces at u may lie from the exact ones, per equation: the sum of what
  // the end forces of the bars there are known to. A fibre bar's basic forces come from iterations
  // that stop short of their targets (the element's on its deformations, the stations' on their
  // resultants) by what they reached; a linear bar's end forces, and every sum, carry rounding.
  // NaN where a term is not finite.
  std::vector<double> force_precision(std::span<const double> u, const Evals& evals) const;
  // The residual `at` of the state u measured entry by entry against the tolerance and the floor;
  // never within when any entry is not finite.
  FloorVerdict floor_verdict(std::span<const double> u, const Evals& evals, const Balance& at) const;
};

// LDLᵀ of successive tangents: the first call makes the one symbolic analysis, every later call
// refactorises on it. Throws MaterialNlError AnalysisLayer around the solve error.
class TangentFactor {
 public:
  void factor(const brq_solver::CscMatrix& k);
  void solve_in_place(std::vector<double>& rhs) const;
  std::size_t symbolic_analyses() const noexcept { return symbolic_analyses_; }

 private:
  brq_solver::SharedSymbolic symbolic_;
  std::optional<brq_solver::LdltFactor> factor_;
  std::size_t symbolic_analyses_ = 0;
};

// Where the time of a solve goes, for the benchmark; the solve fills it when one is passed.
struct NewtonProfile {
  bool cold_starts = false;  // evaluate every element without its warm start
  double evaluate_s = 0.0;   // element state determination, line-search trials included
  double tangent_s = 0.0;    // tangent fill and sparse build
  double factor_s = 0.0;     // symbolic analysis and (re)factorisations
  double solve_s = 0.0;
  std::uint64_t evaluations = 0;           // calls of NlSystem::evaluate
  std::uint64_t element_iterations = 0;    // over every element evaluation
  std::uint64_t section_iterations = 0;    // over every station solve
  std::uint64_t station_solves = 0;
  std::size_t symbolic_analyses = 0;
};

MaterialNlSolution solve_material_nl_profiled(const brq_model::Model& model, std::span<const FiberBarSpec> specs,
                                              const MaterialNlOptions& options, NewtonProfile* profile);

}  // namespace brq_fiber::matnl
