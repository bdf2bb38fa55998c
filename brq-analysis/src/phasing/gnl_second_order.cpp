// The staged second-order increment: a P-Delta fixed point [K_e − KG(N_acc + N(Δu))]·Δu = F on
// the active substructure, the accumulated axial forces carried into the geometric stiffness.
// The tangent keeps the pattern of K_e united with every bar's geometric block, so one symbolic
// analysis serves every iteration and only the numeric factorisation is redone.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

#include "../nonlinear/second_order_common.hpp"
#include "brq_analysis/nonlinear/fixed_pattern.hpp"
#include "brq_analysis/nonlinear/norms.hpp"
#include "brq_analysis/nonlinear/pattern_tools.hpp"
#include "brq_analysis/phasing/gnl_increment.hpp"
#include "brq_analysis/results/geometric_axial.hpp"
#include "brq_analysis/static/case_recovery.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_assembly/global_matrices.hpp"
#include "brq_elements/geometric.hpp"
#include "brq_elements/rigid_links.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/validate.hpp"
#include "brq_solver/sparse_ldlt.hpp"
#include "gnl_increment.hpp"
#include "model_error_guard.hpp"

namespace brq_analysis::gnl_increment {

namespace {

using brq_model::fmt;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kMaxIterations = 30;
constexpr double kTolRelDu = 1e-12;
constexpr double kTolRelRes = 1e-10;
constexpr double kSmallestNormal = 2.2250738585072014e-308;

[[noreturn]] void fail(const char* tag, std::string detail) {
  throw AnalysisError(AnalysisError::SecondOrderIncrement{std::move(detail), tag});
}

[[noreturn]] void fail_non_finite(const char* what) {
  throw AnalysisError(AnalysisError::Solve(brq_solver::SolveError(brq_solver::SolveErrorKind::NonFiniteSolution, what)));
}

template <typename F>
auto as_assembly_error(F&& f) {
  try {
    return f();
  } catch (const brq_assembly::AssemblyError& e) {
    throw AnalysisError(AnalysisError::Assembly(e));
  }
}

// Tension-positive accumulated axial force of each working bar (mean of its ends).
std::vector<double> accumulated_axial(const phasing::PhasingCtx& ctx, const brq_model::Model& working,
                                      const CaseResult& acc) {
  std::vector<double> n(working.bars.size(), 0.0);
  for (std::size_t b = 0; b < working.bars.size(); ++b) {
    const auto it = ctx.bar_positions().find(working.bars[b].id);
    if (it != ctx.bar_positions().end() && it->second < acc.bar_forces.size())
      n[b] = mean_axial_force(acc.bar_forces[it->second].f_local);
  }
  return n;
}

void refuse_unilateral(const brq_model::Model& working) {
  for (const brq_model::Support& s : working.supports) {
    if (!std::holds_alternative<brq_model::SupportUnilateral>(s.kind)) continue;
    fail("unsupported", fmt("DECOL unilateral support at node {}: the active-set x geometric-stiffness interplay "
                            "is not represented in K_T (the E1 gate verbatim)",
                            s.node));
  }
}

// The loads' right-hand side as the linear solve saw it, with the geometric coupling of the
// displaced supports under the axial forces `axial` when there are any.
std::vector<double> right_hand_side(const StaticPipeline& pipe, const std::vector<double>& f_free,
                                    std::span<const double> axial, std::span<const double> u_p) {
  std::vector<double> b = f_free;
  if (!u_p.empty()) fold_geometric_kfp(pipe, axial, u_p, b);
  return b;
}

}  // namespace

std::vector<brq_assembly::Triplet> csc_triplets(const brq_solver::CscMatrix& matrix) {
  return nonlinear::csc_triplets(matrix, 1.0);
}

void fold_geometric_kfp(const StaticPipeline& pipe, std::span<const double> axial, std::span<const double> u_p,
                        std::span<double> rhs) {
  if (u_p.size() < pipe.dofs.n_full() || rhs.size() < pipe.dofs.n_free)
    throw std::invalid_argument("fold_geometric_kfp: fewer prescribed values or right-hand-side entries than degrees "
                                "of freedom");
  const std::size_t count = std::min(pipe.bars.size(), axial.size());
  for (std::size_t b = 0; b < count; ++b) {
    if (axial[b] == 0.0) continue;
    const brq_assembly::BarKinematics& bar = pipe.bars[b];
    const std::size_t full[2] = {6 * bar.node_or, 6 * bar.node_ex};
    brq_elements::Vec12 up{};
    bool displaced = false;
    for (std::size_t i = 0; i < 12; ++i) {
      up[i] = u_p[full[i / 6] + i % 6];
      displaced = displaced || up[i] != 0.0;
    }
    if (!displaced) continue;
    brq_elements::Mat12 g = brq_elements::transform_to_global(
        bar.releases.congruence12(brq_elements::geometric_stiffness(-axial[b], bar.length)), bar.frame);
    if (bar.ecc) g = brq_elements::congruence12(g, brq_elements::link_transform(*bar.ecc));
    g = brq_assembly::apply_nodal_rot(g, pipe.rotations, bar.node_or, bar.node_ex);
    for (std::size_t i = 0; i < 12; ++i) {
      const auto eq = pipe.dofs.equation(full[i / 6] + i % 6);
      if (!eq) continue;
      double sum = 0.0;
      for (std::size_t j = 0; j < 12; ++j)
        if (up[j] != 0.0) sum += brq_elements::at12(g, i, j) * up[j];
      rhs[*eq] += sum;
    }
  }
}

CaseResult solve_increment_second_order(const phasing::PhasingCtx& ctx, const brq_model::Model& working,
                                        const CaseResult& acc, std::vector<brq_model::Load> loads,
                                        SecondOrderProfile* profile) {
  const std::vector<double> n_acc = accumulated_axial(ctx, working, acc);
  refuse_unilateral(working);
  brq_model::Index index = phasing::as_model_error([&] { return brq_model::validate(working); });
  const StaticPipeline pipe = StaticPipeline::build_prevalidated(working, std::move(index));
  const brq_model::LoadCase load_case{-1, std::nullopt, std::move(loads)};
  phasing::as_model_error([&] {
    brq_model::validate_load_case(working, pipe.index, load_case);
    return 0;
  });
  SolvedCase solved = pipe.solve_case(load_case);
  const std::size_t n = pipe.dofs.n_free;
  const auto& prescribed = solved.loads.prescribed;
  // The free load vector the linear solve used, its spring coupling to displaced supports included.
  std::vector<double> f_free = solved.loads.rhs;
  fold_spring_kfp_into(pipe.springs, pipe.dofs.map, prescribed, f_free);
  std::vector<double> u_p;
  if (!prescribed.empty()) {
    u_p.assign(solved.u_full.size(), 0.0);
    for (const auto& [at, value] : prescribed) u_p[at] = value;
  }
  // N_acc + N(Δu) per working bar.
  const auto staged_axial = [&](std::span<const double> u_full) {
    std::vector<double> axial = nonlinear::detail::axial_forces(pipe, solved.loads, u_full);
    for (std::size_t b = 0; b < std::min(axial.size(), n_acc.size()); ++b) axial[b] = n_acc[b] + axial[b];
    axial.resize(std::min(axial.size(), n_acc.size()));
    return axial;
  };

  std::vector<double> n_cur = staged_axial(solved.u_full);
  std::vector<double> du = solved.u_free;
  if (std::any_of(n_cur.begin(), n_cur.end(), [](double v) { return v != 0.0; })) {
    const brq_solver::CscMatrix templ = nonlinear::geometric_template(pipe.bars, pipe.dofs);
    std::vector<brq_assembly::Triplet> list = csc_triplets(pipe.stiffness);
    const std::size_t base = list.size();
    for (const brq_assembly::Triplet& t : csc_triplets(templ)) list.push_back(t);
    const std::span<brq_assembly::Triplet> slots(list.data() + base, list.size() - base);
    // Built once: each iteration rewrites the values of KG and K_T in place.
    nonlinear::FixedPatternMatrix kt = as_assembly_error([&] { return nonlinear::FixedPatternMatrix(n, list); });
    const nonlinear::GeometricOnTemplate kg_sums(pipe.bars, pipe.dofs, templ);
    brq_solver::CscMatrix kg_cur = templ, kg1 = templ;
    const auto geometric = [&](std::span<const double> axial, brq_solver::CscMatrix& kg) {
      as_assembly_error([&] {
        kg_sums.assemble(pipe.bars, axial, pipe.rotations, kg);
        return 0;
      });
    };
    geometric(n_cur, kg_cur);
    nonlinear::FactorSlots factor;
    std::vector<double> du_old = du, rhs, ku(n), kgu(n), r(n), diff(n), work(n);
    for (std::uint64_t c = 0;;) {
      as_assembly_error([&] {
        nonlinear::write_kg_slots(templ, kg_cur, slots);
        return 0;
      });
      const auto started = Clock::now();
      const bool analysed = factor.symbolic.has_value();
      if (auto failed = nonlinear::refactor_kt(factor, kt.refill(list))) throw AnalysisError(AnalysisError::Solve(*failed));
      if (profile) {
        profile->factor_seconds.push_back(std::chrono::duration<double>(Clock::now() - started).count());
        if (!analysed) ++profile->symbolic_analyses;
      }
      if (const std::size_t negative = factor.factor->inertia().negative; negative != 0) {
        fail("beyond_critical",
             fmt("tangent K_e - KG(N_acc + N(du)) went indefinite at iteration {} ({} negative pivots): the stage "
                 "load exceeds the critical load of the accumulated + increment axial state; reduce the stage load "
                 "or run a buckling analysis for the critical multiplier",
                 c + 1, negative));
      }
      rhs = right_hand_side(pipe, f_free, n_cur, u_p);
      du = rhs;
      brq_solver::SparseLdlt::solve_in_place(*factor.factor, {du.data(), n, 1});
      for (double v : du)
        if (!std::isfinite(v)) fail_non_finite("second-order stage-increment iterate");

      for (std::size_t i = 0; i < n; ++i) diff[i] = du[i] - du_old[i];
      const double rel_du = nonlinear::inf_norm(diff) / std::max(nonlinear::inf_norm(du), kSmallestNormal);
      std::vector<double> n1 = staged_axial(scatter_full_displacements(pipe.dofs, pipe.rotations, du, prescribed));
      geometric(n1, kg1);
      const std::vector<double> b = right_hand_side(pipe, f_free, n1, u_p);
      sparse_matvec(pipe.stiffness, du, ku);
      sparse_matvec(kg1, du, kgu);
      for (std::size_t i = 0; i < n; ++i) r[i] = b[i] - ku[i] + kgu[i];
      const double res_norm = nonlinear::inf_norm(r);
      const double rel_res = res_norm / std::max({nonlinear::inf_norm(b), nonlinear::inf_norm(ku),
                                                  nonlinear::inf_norm(kgu), kSmallestNormal});
      ++c;
      n_cur = std::move(n1);
      std::swap(kg_cur, kg1);
      du_old = du;
      // Like the second-order analysis, a residual down to the rounding of its terms passes too.
      const bool res_ok = rel_res <= kTolRelRes ||
                          nonlinear::detail::residual_at_rounding(res_norm, pipe.stiffness, kg_cur, du, work);
      // Once the residual passes, a change of du at the solve's own noise passes too.
      const bool du_ok =
          rel_du <= kTolRelDu ||
          (res_ok && rel_du <= nonlinear::detail::solve_noise(kt.matrix(), *factor.factor, rhs, du, work));
      if (du_ok && res_ok) break;
      if (c >= kMaxIterations) {
        fail("not_converged",
             fmt("P-Delta fixed point: no convergence after {} iterations (last rel_du {} vs tol {}, last rel_res {} "
                 "vs tol {})",
                 c, brq_model::num_exp(rel_du, 3), brq_model::num_exp(kTolRelDu, 3), brq_model::num_exp(rel_res, 3),
                 brq_model::num_exp(kTolRelRes, 3)));
      }
    }
    if (profile) profile->iterations = profile->factor_seconds.size();
  }

  solved.u_free = std::move(du);
  CaseResult result = pipe.recover_case_result(working, load_case, solved);
  nonlinear::detail::add_geometric_share(pipe, n_cur, result);
  for (double v : result.reactions)
    if (!std::isfinite(v)) fail_non_finite("second-order stage-increment corrected reactions");
  result.non_superposable = true;
  return ctx.full_layout_of(result);
}

}  // namespace brq_analysis::gnl_increment
