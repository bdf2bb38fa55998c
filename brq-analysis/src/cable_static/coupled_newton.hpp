// The coupled frame-plus-cable Newton shared by cable statics and the staged cable increment: a
// linear frame K, exact catenary cables between the current anchor positions, a fixed tangent
// pattern with one symbolic analysis, and a halving line search. Layer failures are thrown as
// AnalysisError, cable kernel failures at an accepted point as CableFailure.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "brq_analysis/cable_static/cable_forces.hpp"
#include "brq_analysis/nonlinear/pattern_tools.hpp"
#include "brq_analysis/results/case_result.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_assembly/load_vectors.hpp"

namespace brq_analysis::cable_static::detail {

// Validation, numbering, rotations and the linear frame of a model (no factor).
StaticPipeline build_frame(const brq_model::Model& model);

// Bars, springs and the frame stiffness into a frame whose numbering and rotations are set.
void assemble_frame(const brq_model::Model& model, StaticPipeline& frame);

// The first free full DOF with no bar, non-zero spring or cable anchor translation on it.
std::optional<std::size_t> unsourced_dof(const brq_model::Model& model, const StaticPipeline& frame,
                                         std::span<const CableSetup> setups);

// One setup per cable of `cables` with node positions from `frame.index` (ids must resolve).
std::vector<CableSetup> setups_of(std::span<const brq_model::CableElement> cables,
                                  const StaticPipeline& frame);

std::vector<brq_model::Vec3> node_coords(const brq_model::Model& model);

// The free-DOF right-hand side of a case with the spring coupling to prescribed DOFs folded in.
std::vector<double> folded_load(const StaticPipeline& frame, const brq_assembly::LoadVectors& loads);

// Where the time of a solve goes, for the benchmarks; filled only when a problem points to one.
struct NewtonTimes {
  double evaluation = 0.0;  // cable solves and residuals, line-search trials included (s)
  double tangent = 0.0;     // cable block values and the sparse build (s)
  double factor = 0.0;      // symbolic analysis and refactorisations (s)
  std::size_t evaluations = 0;
  std::size_t factorisations = 0;
  std::size_t symbolic_analyses = 0;
};

struct CoupledProblem {
  const StaticPipeline& frame;
  std::vector<brq_model::Vec3> coords;
  std::vector<CableSetup> setups;
  brq_cable::CatenaryOptions kernel;
  std::vector<double> base;    // full layout, added to every state (empty: none)
  std::vector<double> c_base;  // full layout, subtracted from the cable term (empty: none)
  double tol_rel = 1e-10;
  std::size_t max_iterations = 60;
  std::size_t max_backtracks = 40;
  std::vector<brq_assembly::Triplet> pattern;  // K's entries, then every cable slot
  nonlinear::FactorSlots slots;
  NewtonTimes* times = nullptr;

  CoupledProblem(const StaticPipeline& f, std::vector<brq_model::Vec3> c, std::vector<CableSetup> s,
                 const brq_cable::CatenaryOptions& k);
};

struct Iterate {
  std::vector<double> u;  // free DOFs
  CableSolutions cables;
  std::vector<double> dc;        // cable term less the baseline, full layout, nodal frames
  std::vector<double> residual;  // free DOFs
  double r = 0.0;
  double tau = 0.0;
  double floor = 0.0;  // the rounding level of the residual's terms (NaN when one is not finite)
  // A residual down to the rounding of its terms passes too. False for a NaN or infinite residual.
  bool converged() const { return r <= tau || r <= floor; }
  // The bar the residual must clear: the larger of tau and the floor.
  double tolerance() const { return floor > tau ? floor : tau; }
};

// Cables and residual at u for the load and prescribed values. Throws CableFailure.
Iterate evaluate(const CoupledProblem& p, std::vector<double> u, std::span<const double> load,
                 std::span<const Prescribed> prescribed);

struct NewtonEnd {
  bool converged = false;
  std::size_t steps = 0;  // steps of this run, the failing one included
};

// Newton with line search from `it` until it converges or the step or trial caps are reached.
NewtonEnd newton(CoupledProblem& p, Iterate& it, std::span<const double> load,
                 std::span<const Prescribed> prescribed);

// The case recovered from u with its load vectors; `reaction_add` (global, six per node) is added
// to the reactions and the case is marked non-superposable. A non-finite displacement or reaction
// throws the solver's non-finite error with `context`.
CaseResult recover(const brq_model::Model& model, const brq_model::LoadCase& load_case,
                   const StaticPipeline& frame, const brq_assembly::LoadVectors& loads,
                   std::span<const double> u, std::span<const double> reaction_add, const char* context);

// Throws the solver's non-finite error with `context` when a value is not finite.
void require_finite(std::span<const double> values, const char* context);

}  // namespace brq_analysis::cable_static::detail
