// The staged co-rotational increment: the co-rotational Newton on a copy of the working model
// whose nodes have moved by the accumulated translations.
//
// The increment starts stress-free at the moved geometry: the element carries no initial force,
// so the forces already locked in the structure neither stiffen nor soften it, and the
// accumulated rotations are not carried over (the bars' frames come from the moved nodes). The
// regime is therefore refused on kelvin_chain runs, where that locked-in compression drives the
// creep; second_order carries the accumulated axial forces instead.
#include <array>
#include <cmath>
#include <variant>

#include "../nonlinear/second_order_common.hpp"
#include "brq_analysis/corot/corot_system.hpp"
#include "brq_analysis/static/case_recovery.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_model/validate.hpp"
#include "gnl_increment.hpp"
#include "model_error_guard.hpp"

namespace brq_analysis::gnl_increment {

namespace {

// Fixed for every staged increment: tight tolerances, ten load substeps.
constexpr corot::CorotOptions kOptions{.max_iterations = 50,
                                       .tol_rel = 1e-12,
                                       .tol_abs = 0.0,
                                       .tol_energy_rel = 1e-12,
                                       .tol_energy_abs = 0.0,
                                       .substeps = 10,
                                       .max_backtracks = 40};

// One word per error of the co-rotational solver, in its variant order; a non-finite load is a
// load the increment cannot take.
constexpr std::array<const char*, 11> kTags = {
    "bad_options",  "single_case_required", "variable_section_unsupported", "cable_elements_unsupported",
    "support_unsupported", "load_unsupported", "stiffness_free_dof", "invalid_state",
    "analysis",     "not_converged",        "load_unsupported"};
static_assert(kTags.size() == std::variant_size_v<corot::NonlinearError::Payload>);

}  // namespace

CaseResult solve_increment_corotational(const phasing::PhasingCtx& ctx, brq_model::Model working,
                                        const CaseResult& acc, std::vector<brq_model::Load> loads) {
  for (std::size_t i = 0; i < working.nodes.size() && 6 * i + 2 < acc.u_full.size(); ++i) {
    working.nodes[i].pos.x += acc.u_full[6 * i];
    working.nodes[i].pos.y += acc.u_full[6 * i + 1];
    working.nodes[i].pos.z += acc.u_full[6 * i + 2];
  }
  working.load_cases.assign(1, brq_model::LoadCase{-1, std::nullopt, std::move(loads)});
  corot::CorotResults solved;
  try {
    solved = corot::solve_nonlinear(working, kOptions);
  } catch (const corot::NonlinearError& e) {
    throw AnalysisError(AnalysisError::CorotationalIncrement{e.what(), kTags.at(e.payload().index())});
  }
  const brq_model::Index index = phasing::as_model_error([&] { return brq_model::validate(working); });
  std::vector<brq_assembly::BarKinematics> bars;
  try {
    bars = brq_assembly::bar_kinematics(working, index, brq_assembly::node_rotations(working, index));
  } catch (const brq_assembly::AssemblyError& e) {
    throw AnalysisError(AnalysisError::Assembly(e));
  }
  CaseResult result;
  result.bar_forces.resize(bars.size());
  for (std::size_t b = 0; b < bars.size(); ++b) {
    BarForces& rec = result.bar_forces[b];
    rec.bar = working.bars[b].id;
    rec.d_local =
        recover_bar_forces(bars[b], nonlinear::detail::bar_displacements(bars[b], solved.displacements)).d_local;
    if (b < solved.bar_forces.size()) rec.f_local = solved.bar_forces[b].values;
  }
  result.u_full = std::move(solved.displacements);
  result.reactions = std::move(solved.reactions);
  for (const auto* values : {&result.u_full, &result.reactions})
    for (double v : *values)
      if (!std::isfinite(v))
        throw AnalysisError(AnalysisError::Solve(brq_solver::SolveError(
            brq_solver::SolveErrorKind::NonFiniteSolution, "corotational stage-increment converged state")));
  result.case_id = -1;
  result.non_superposable = true;
  return ctx.full_layout_of(result);
}

}  // namespace brq_analysis::gnl_increment
