// Material-nonlinear frame solve: bars given a fibre section become force-based fibre
// elements, the others stay linear; small-displacement Newton with load substeps and a halving
// line search on one case of nodal forces, rigid supports only.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "brq_fiber/engine/section_engine.hpp"
#include "brq_fiber/matnl/fiber_bar_spec.hpp"
#include "brq_fiber/matnl/material_nl_error.hpp"
#include "brq_model/model.hpp"

namespace brq_fiber::matnl {

struct MaterialNlOptions {
  engine::SectionSolveOptions section{400, 1e-12, 30, 1e-3};  // every station solve
  engine::SectionSolveOptions element{100, 1e-12, 40, 1e-3};  // every element state determination
  std::uint64_t max_iterations = 60;  // Newton iterations per substep
  // The out-of-balance force is measured as a force: a moment row counts as the moment over the
  // largest side of the box around the bars' nodes. tol_rel is relative to the largest load or
  // internal force so measured, tol_abs a force.
  double tol_rel = 1e-10;
  double tol_abs = 0.0;
  std::uint64_t substeps = 1;
  std::uint64_t max_backtracks = 40;  // line-search trials per iteration
  bool corotational = false;          // refused: the element is small-displacement
  bool staged_state = false;          // refused: the element has no history to carry stages
};

// The trace takes one entry per substep and one per accepted iteration; its bound.
inline constexpr std::uint64_t kMaxTraceEntries = 10'000'000;

struct StationResult {
  double xi = 0.0;
  engine::StrainPlane plane;
  engine::Resultants s;  // engine convention
};

struct MaterialNlSolution {
  std::vector<double> displacements;  // six per node, node order, 0 at blocked DOFs
  std::vector<double> reactions;      // internal force − applied load, six per node
  std::vector<std::pair<std::int64_t, std::array<double, 6>>> basic_forces;  // [N, T, Mz1, Mz2, My1, My2]
  std::vector<std::pair<std::int64_t, std::vector<StationResult>>> section_states;  // ascending ξ
  std::vector<double> residual_trace;  // out-of-balance norms, measured as the tolerances are
  std::vector<std::int64_t> node_ids;
  std::uint64_t iterations = 0;  // Newton iterations over all substeps
};

// Reads the model and changes nothing. Throws MaterialNlError.
MaterialNlSolution solve_material_nl(const brq_model::Model& model, std::span<const FiberBarSpec> specs,
                                     const MaterialNlOptions& options);

}  // namespace brq_fiber::matnl
