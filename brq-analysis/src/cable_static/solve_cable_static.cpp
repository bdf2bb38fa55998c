/*
 * Solves the single load case of a model with cables. The folded load and the prescribed values
 * are ramped in equal substeps, and each substep runs the coupled Newton from the previous
 * substep's state. Options are checked before any frame is built. The frame, loads, cable setups
 * and the unsourced-DOF check come next, then a zero-load evaluation from zero or from the
 * warm-start displacements. After the last substep the cable pull is added to the reactions during
 * recovery, and one force record per cable is returned with the total step count. AnalysisError
 * from the layers and cable failures from the explicit evaluations are rethrown as
 * CableStaticError.
 */
#include "brq_analysis/cable_static/cable_static.hpp"

#include <cmath>

#include "brq_analysis/static/case_recovery.hpp"
#include "brq_model/interrupt.hpp"
#include "cable_static/coupled_newton.hpp"
#include "static/assembly_step.hpp"

namespace brq_analysis::cable_static {
namespace {

using E = CableStaticError;

// Rejects bad options with BadOptions before any work is done; tol_rel must be finite and strictly
// positive, so zero and negative values fail. The model must also have at least one cable and
// exactly one load case, since solve reads only the front case.
void check_options(const brq_model::Model& model, const CableStaticOptions& o) {
  auto bad = [](const char* text) { throw E(E::BadOptions{text}); };
  if (o.max_iterations < 1) bad("max_iterations must be >= 1");
  if (o.substeps < 1) bad("substeps must be >= 1");
  if (o.max_backtracks < 1) bad("max_backtracks must be >= 1");
  if (!std::isfinite(o.tol_rel) || !(o.tol_rel > 0.0)) bad("tol_rel must be finite and > 0");
  if (model.cable_elements.empty()) throw E(E::NoCables{});
  if (model.load_cases.size() != 1) throw E(E::NotOneCase{model.load_cases.size()});
}

// Converts a full-layout global displacement vector into the free-DOF start. Its length must equal
// n_full and every entry must be finite. It is turned into nodal frames, then each full DOF that
// has a free index in dofs.map is copied, and DOFs without one are dropped.
std::vector<double> warm_start_free(const StaticPipeline& frame, std::span<const double> warm) {
  const std::size_t expected = frame.dofs.n_full();
  if (warm.size() != expected) throw E(E::WarmStartLength{warm.size(), expected});
  for (double v : warm)
    if (!std::isfinite(v)) throw E(E::BadOptions{"warm-start displacement vector must be finite"});
  const std::vector<double> nodal = global_to_nodal(warm, frame.rotations);
  std::vector<double> u(frame.dofs.n_free, 0.0);
  for (std::size_t d = 0; d < nodal.size(); ++d)
    if (const std::optional<std::size_t> e = frame.dofs.map[d]) u[*e] = nodal[d];
  return u;
}

// Copies a cable's end forces and its plane solution's h, t1, t2, regime and taut_series into the
// public record, keyed by the cable id.
CableForceRecord force_record(std::int64_t id, const brq_cable::element3::CableElementForces& s) {
  CableForceRecord rec;
  rec.cable_id = id;
  rec.f1 = s.f1;
  rec.f2 = s.f2;
  rec.h = s.plane.h;
  rec.t1 = s.plane.t1();
  rec.t2 = s.plane.t2();
  rec.regime = s.plane.regime;
  rec.taut_series = s.plane.taut_series;
  return rec;
}

// Runs step and passes its result through; a CableFailure is rewrapped as
// CableStaticError::CableKernel with the failing cable and its error.
template <typename Step>
auto cable_step(Step&& step) -> decltype(step()) {
  try {
    return step();
  } catch (const CableFailure& f) {
    throw E(E::CableKernel{f.cable, f.error});
  }
}

CableStaticResults solve(const brq_model::Model& model, const CableStaticOptions& options,
                         std::optional<std::span<const double>> warm_start) {
  const StaticPipeline frame = detail::build_frame(model);
  const brq_model::LoadCase& load_case = model.load_cases.front();
  const brq_assembly::LoadVectors loads = brq_analysis::detail::assembly_step([&] {
    return brq_assembly::assemble_loads(load_case, frame.index, frame.bars, frame.dofs, frame.rotations);
  });
  const std::vector<double> f = detail::folded_load(frame, loads);

  detail::CoupledProblem problem(frame, detail::node_coords(model),
                                 detail::setups_of(model.cable_elements, frame), options.kernel);
  problem.tol_rel = options.tol_rel;
  problem.max_iterations = options.max_iterations;
  problem.max_backtracks = options.max_backtracks;
  // A free DOF with no bar, non-zero spring or cable anchor translation has no stiffness source
  // and is reported. The flat index gives the node as d / 6 and the component as d % 6, so index
  // 14 is node 2, component 2.
  if (const std::optional<std::size_t> d = detail::unsourced_dof(model, frame, problem.setups))
    throw E(E::FreeWithoutStiffness{model.nodes[*d / 6].id, *d % 6});

  std::vector<double> u(frame.dofs.n_free, 0.0);
  if (warm_start) u = warm_start_free(frame, *warm_start);
  const std::vector<double> zero_load(frame.dofs.n_free, 0.0);
  // The first state carries zero load and no prescribed values; it seeds the cable solutions and u
  // for the first substep.
  detail::Iterate it = cable_step([&] { return detail::evaluate(problem, u, zero_load, {}); });

  std::uint64_t total = 0;
  std::vector<double> load(frame.dofs.n_free, 0.0);
  std::vector<Prescribed> prescribed = loads.prescribed;
  // Substep k applies lambda = k / substeps of the load and of the prescribed values. With 4
  // substeps the factors are 0.25, 0.5, 0.75 and 1, so the last substep solves the full case.
  for (std::uint64_t k = 1; k <= options.substeps; ++k) {  // 64 bits: no wrap at the largest count
    brq_model::check_interrupt();
    const double lambda = static_cast<double>(k) / static_cast<double>(options.substeps);
    for (std::size_t i = 0; i < load.size(); ++i) load[i] = lambda * f[i];
    for (std::size_t i = 0; i < prescribed.size(); ++i)
      prescribed[i].second = lambda * loads.prescribed[i].second;
    // Re-evaluates the previous substep's converged u at the new load before Newton starts; u is
    // moved out of it, and it is replaced by the result.
    it = cable_step([&] { return detail::evaluate(problem, std::move(it.u), load, prescribed); });
    const detail::NewtonEnd end = detail::newton(problem, it, load, prescribed);
    total += end.steps;
    // A substep that fails to converge ends the whole solve, reporting its index, the substep
    // count, its steps and the last residual against its tolerance.
    if (!end.converged)
      throw E(E::NoConvergence{k, options.substeps, end.steps, it.r, it.tolerance()});
  }

  // The pull of the converged cables is gathered over the full DOF layout and handed to recover as
  // reaction_add, which takes global values, six per node.
  std::vector<double> pull(frame.dofs.n_full(), 0.0);
  cable_resisting_full(problem.setups, it.cables, brq_assembly::NodeRotations(frame.dofs.n_nodes), pull);
  CaseResult result =
      detail::recover(model, load_case, frame, loads, it.u, pull, "cable-static converged state");

  CableStaticResults out;
  // One record per setup, read from it.cables at the same index.
  for (std::size_t c = 0; c < problem.setups.size(); ++c)
    out.cable_forces.push_back(force_record(problem.setups[c].id, it.cables[c]));
  std::vector<CaseResult> cases;
  cases.push_back(std::move(result));
  out.results = StaticResults::from_snapshots(model, std::move(cases));
  out.iterations = total;
  return out;
}

}  // namespace

// Options are checked outside the try, so their CableStaticError passes straight out; any
// AnalysisError raised inside solve is wrapped as CableStaticError::Analysis.
CableStaticResults solve_cable_static_impl(const brq_model::Model& model, const CableStaticOptions& options,
                                           std::optional<std::span<const double>> warm_start) {
  check_options(model, options);
  try {
    return solve(model, options, warm_start);
  } catch (const AnalysisError& e) {
    throw E(E::Analysis{e});
  }
}

}  // namespace brq_analysis::cable_static
