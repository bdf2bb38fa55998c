// Second-order P-Delta fixed point [K_e − KG(N(u))]·u = F on one fixed tangent structure.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "brq_analysis/static/case_recovery.hpp"
#include "brq_analysis/nonlinear/fixed_pattern.hpp"
#include "brq_analysis/nonlinear/norms.hpp"
#include "brq_analysis/nonlinear/union_tangent.hpp"
#include "brq_elements/geometric.hpp"
#include "brq_model/ordered_parallel.hpp"
#include "brq_solver/sparse_ldlt.hpp"
#include "second_order_common.hpp"
#include "tangent_structure.hpp"

namespace brq_analysis::nonlinear {
namespace {

using E = SecondOrderError;
// Floor for the denominators of relative measures, so zero norms divide safely.
constexpr double kSmallestNormal = 2.2250738585072014e-308;

// Refuses in a fixed order: cables, unilateral supports, rotational releases about y or z at
// either end, eccentric bars, a case index out of range, and support displacements in the case.
// The range check must come before load_cases is indexed here and in solve_second_order.
void refuse_unrepresentable(const brq_model::Model& model, std::size_t case_position) {
  detail::refuse_cables(model, "the second-order (P-Delta) machinery",
                        "a cable-aware geometric tangent on a converged solve_cable_static state (docs/21 s.5.4 rule 11)");
  for (const brq_model::Support& s : model.supports) {
    if (std::holds_alternative<brq_model::SupportUnilateral>(s.kind))
      throw E(E::Unsupported{"DECOL unilateral (compression-only) supports",
                             "a dedicated active-set x geometric-stiffness driver (the solve_static_uplift "
                             "interplay is not represented in K_T)"});
  }
  for (const brq_model::Bar& b : model.bars) {
    const brq_model::EndReleases& r = b.releases;
    if (r.ry_or || r.rz_or || r.ry_ex || r.rz_ex)
      throw E(E::Unsupported{"ART end releases on a bar",
                             "a geometric stiffness consistent with the ART static condensation (the bare "
                             "beam-column KG would couple a released rotation the elastic element condensed out)"});
  }
  for (const brq_model::Bar& b : model.bars) {
    if (b.ecc_or || b.ecc_ex)
      throw E(E::Unsupported{"EXC eccentric (rigid-link) bars",
                             "applying the T_exc congruence to the geometric per-bar scatter (the elastic matrix "
                             "went through it, KG does not)"});
  }
  if (case_position >= model.load_cases.size())
    throw E(E::CaseOutOfRange{"solved", case_position, model.load_cases.size()});
  for (const brq_model::Load& load : model.load_cases[case_position].loads) {
    if (std::holds_alternative<brq_model::load::SupportDisp>(load))
      throw E(E::Unsupported{"imposed support displacements in the solved case",
                             "the geometric K_fp.u_p fold (the elastic fold exists; without the geometric one a "
                             "settlement would be inconsistently split)"});
  }
}

}  // namespace

// Solves the linear case first, then repeats: refill and refactor K_T = K − KG(N), solve K_T·u = F
// afresh, recompute N from u, and test the residual and the change of u. Finally it recovers the
// linear results at the converged u and subtracts the geometric share.
SecondOrderSolution solve_second_order(const brq_model::Model& model, std::size_t case_position,
                                       const SecondOrderOptions& opt) {
  validate_options(opt);
  refuse_unrepresentable(model, case_position);
  StaticPipeline pipe = detail::prepare_assembled(model);
  const brq_model::LoadCase& load_case = model.load_cases[case_position];
  SolvedCase solved;
  std::vector<double> n_cur;
  // The first callback factorises, solves the linear case and takes its axial forces; the second
  // reports whether any of them is non-zero. When no tangent comes back, the loop is skipped and
  // the linear u is recovered unchanged.
  std::optional<detail::TangentStructure> tangent = detail::start_with_tangent(
      pipe,
      [&] {
        detail::factorise(pipe);
        try {
          solved = pipe.solve_case(load_case);
        } catch (AnalysisError& e) {
          detail::fail(std::move(e));
        }
        n_cur = detail::axial_forces(pipe, solved.loads, solved.u_full);
      },
      [&] { return std::any_of(n_cur.begin(), n_cur.end(), [](double v) { return v != 0.0; }); });
  const std::size_t n = pipe.dofs.n_free;
  // Support displacements are refused, so no spring folding shapes the free load vector.
  const std::vector<double> f_solved = solved.loads.rhs;

  SecondOrderTrace trace;
  std::vector<double> u = solved.u_free;
  if (tangent) {
    // Built once: each iteration rewrites the values of KG and K_T in place.
    UnionTangent& kt = *tangent->kt;
    const GeometricOnTemplate& kg_sums = *tangent->kg_sums;
    // Two value arrays on one pattern: kg_cur builds the K_T being factorised, kg1 receives KG of
    // the new u, and they are swapped at the end of each pass.
    brq_solver::CscMatrix kg_cur = tangent->templ, kg1 = tangent->templ;
    detail::geometric_on_template(pipe, kg_sums, n_cur, kg_cur);
    FactorSlots& factor = tangent->factor;
    // The linear factor's values are moved into the spare slot, so refactoring can reuse that
    // storage.
    factor.spare = std::move(pipe.factor.values);  // the linear start's factor is done with
    pipe.factor = {};
    std::vector<double> u_prev = u, ku(n), kgu(n), r(n), diff(n), work(n), noise_work(n);
    // k counts finished passes; it is raised before the tests, so errors and the trace count from
    // 1.
    for (std::uint64_t k = 0;;) {
      if (auto failed = refactor_kt(factor, kt.refill(pipe.stiffness, kg_cur))) detail::fail_solve(*failed);
      const std::size_t negative = factor.factor->inertia().negative;
      // Any negative pivot means K_T is not positive definite; the error reports the pass number
      // k+1 and the count of negative pivots.
      if (negative != 0) throw E(E::Indefinite{k + 1, negative});
      // u is solved from F in full each pass, not incremented.
      u = f_solved;
      brq_solver::SparseLdlt::solve_in_place(*factor.factor, {u.data(), n, 1});
      for (double v : u)
        if (!std::isfinite(v)) detail::fail_non_finite("second-order iterate");

      for (std::size_t i = 0; i < n; ++i) diff[i] = u[i] - u_prev[i];
      // For example, a change of 1e-6 on a u of size 1e-2 gives rel_du = 1e-4.
      const double rel_du = inf_norm(diff) / std::max(inf_norm(u), kSmallestNormal);
      // With several workers the products of u with K and the refinement of its solve (the
      // latter needed near convergence only) run beside the new axial forces and KG·u; each is
      // the same computation as made alone, so every bit stays.
      const bool beside = brq_model::worker_count() >= 2;
      std::vector<double> n1;
      double noise = 0.0;
      // Part 0 always runs. With two or more workers, parts 1 and 2 compute K·u with its absolute
      // products, and the solve noise, concurrently. Alone, part 0 computes K·u, and the absolute
      // products and the noise are made below only when a test needs them.
      brq_model::parallel_for_ordered(beside ? 3 : 1, 1, [&](std::size_t part) {
        if (part == 0) {
          const std::vector<double> u_full =
              scatter_full_displacements(pipe.dofs, pipe.rotations, u, solved.loads.prescribed);
          n1 = detail::axial_forces(pipe, solved.loads, u_full);
          detail::geometric_on_template(pipe, kg_sums, n1, kg1);
          if (!beside) sparse_matvec(pipe.stiffness, u, ku);
          sparse_matvec(kg1, u, kgu);
        } else if (part == 1) {
          sparse_matvec(pipe.stiffness, u, ku);
          detail::elastic_abs_products(pipe.stiffness, u, work);
        } else {
          noise = detail::solve_noise(kt.matrix(), *factor.factor, f_solved, u, noise_work);
        }
      });
      // The residual uses KG of the new forces n1 at u, not the KG that built K_T, so it measures
      // how far u is from the fixed point.
      for (std::size_t i = 0; i < n; ++i) r[i] = f_solved[i] - ku[i] + kgu[i];
      const double scale = std::max({inf_norm(f_solved), inf_norm(ku), inf_norm(kgu), kSmallestNormal});
      const double res_norm = inf_norm(r);
      const double rel_res = res_norm / scale;
      trace.emplace_back(rel_du, rel_res);
      // Either test may pass at its rounding: the residual at the rounding of its products, and,
      // once the residual passes, the change of u at the noise of the solve that produced it.
      const bool res_ok = rel_res <= opt.tol_rel_res ||
                          (beside ? detail::residual_at_rounding_after(res_norm, kg1, u, work)
                                  : detail::residual_at_rounding(res_norm, pipe.stiffness, kg1, u, work));
      // In the single-worker case the noise is computed only when the residual passes, reusing
      // work, which the residual test no longer needs.
      const bool du_ok =
          rel_du <= opt.tol_rel_du ||
          (res_ok && rel_du <= (beside ? noise : detail::solve_noise(kt.matrix(), *factor.factor, f_solved, u, work)));
      ++k;
      // After this, n_cur and kg_cur belong to the latest u: the final recovery uses them, and the
      // next refill uses them.
      n_cur = std::move(n1);
      std::swap(kg_cur, kg1);
      u_prev = u;
      if (du_ok && res_ok) break;
      // The limit is checked after the convergence test, so the last allowed pass may still
      // converge.
      if (k >= opt.max_iterations) throw E(E::NotConverged{k, opt.tol_rel_du, opt.tol_rel_res, trace});
    }
  }

  solved.u_free = u;
  CaseResult result;
  try {
    result = pipe.recover_case_result(model, load_case, solved);
  } catch (AnalysisError& e) {
    detail::fail(std::move(e));
  }
  // Recovery is linear; the geometric share comes from n_cur. When the loop did not run, n_cur
  // holds the linear start's forces.
  detail::add_geometric_share(pipe, n_cur, result);
  for (double r : result.reactions)
    if (!std::isfinite(r)) detail::fail_non_finite("second-order corrected reactions");
  result.non_superposable = true;
  SecondOrderSolution out;
  out.results = StaticResults::from_snapshots(model, {std::move(result)});
  // Counts passes; zero when no iteration ran.
  out.iterations = trace.size();
  out.trace = std::move(trace);
  return out;
}

}  // namespace brq_analysis::nonlinear
