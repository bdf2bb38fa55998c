#include "cable_static/coupled_newton.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/nonlinear/line_search.hpp"
#include "brq_analysis/nonlinear/norms.hpp"
#include "brq_analysis/static/case_recovery.hpp"
#include "brq_assembly/global_matrices.hpp"
#include "brq_model/interrupt.hpp"
#include "brq_model/model_error.hpp"
#include "brq_model/validate.hpp"
#include "brq_solver/solve_error.hpp"
#include "brq_solver/sparse_ldlt.hpp"
#include "static/assembly_step.hpp"

namespace brq_analysis::cable_static::detail {
namespace {

constexpr std::array<std::size_t, 6> kAnchorLocals{0, 1, 2, 6, 7, 8};
using Clock = std::chrono::steady_clock;

// Adds the time since `start` to `slot` when timing is on.
void add_time(NewtonTimes* times, double NewtonTimes::*slot, Clock::time_point start) {
  if (times) times->*slot += std::chrono::duration<double>(Clock::now() - start).count();
}

std::size_t full_of(const CableSetup& s, std::size_t local) {
  return 6 * (local < 6 ? s.n1 : s.n2) + local % 6;
}

void append_slots(const brq_assembly::DofMap& dofs, CableSetup& s,
                  std::vector<brq_assembly::Triplet>& pattern) {
  for (std::size_t a : kAnchorLocals) {
    const std::optional<std::size_t> row = dofs.map[full_of(s, a)];
    if (!row) continue;
    for (std::size_t b : kAnchorLocals) {
      const std::optional<std::size_t> col = dofs.map[full_of(s, b)];
      if (!col) continue;
      s.slots.push_back({pattern.size(), a, b});
      pattern.push_back({*row, *col, 0.0});
    }
  }
}

void write_tangent_values(CoupledProblem& p, const CableSolutions& cables) {
  for (std::size_t c = 0; c < p.setups.size(); ++c) {
    const CableSetup& s = p.setups[c];
    const brq_elements::Mat12 block = rotated_cable_block(cables[c], p.frame.rotations, s.n1, s.n2);
    for (const CableSlot& slot : s.slots) p.pattern[slot.position].value = block[slot.row * 12 + slot.col];
  }
}

std::vector<double> solve_step(CoupledProblem& p, const Iterate& it) {
  auto start = Clock::now();
  write_tangent_values(p, it.cables);
  const brq_solver::CscMatrix kt = brq_analysis::detail::assembly_step(
      [&] { return brq_assembly::csc_from_triplets(p.frame.dofs.n_free, p.pattern); });
  add_time(p.times, &NewtonTimes::tangent, start);
  start = Clock::now();
  const bool first = !p.slots.symbolic;
  if (brq_solver::SolveStatus status = nonlinear::refactor_kt(p.slots, kt))
    throw AnalysisError(AnalysisError::Solve(*status));
  add_time(p.times, &NewtonTimes::factor, start);
  if (p.times) {
    ++p.times->factorisations;
    p.times->symbolic_analyses += first ? 1 : 0;
  }
  std::vector<double> step = it.residual;
  brq_solver::SparseLdlt::solve_in_place(*p.slots.factor, {step.data(), step.size(), 1});
  return step;
}

// How far rounding alone moves a cable's end forces: its stiffness times the rounding length of
// the closure sums it was solved from (anchor coordinates and the catenary's terms, which far
// exceed the chord for a sagging cable under a high tension).
double closure_rounding(const brq_cable::element3::CableElementForces& cable, const brq_model::Vec3& a,
                        const brq_model::Vec3& b) {
  const brq_cable::kernel::CableEndForces& pl = cable.plane;
  double length = std::fabs(a.x) + std::fabs(a.y) + std::fabs(a.z) + std::fabs(b.x) + std::fabs(b.y) +
                  std::fabs(b.z) + pl.l0 * (1.0 + std::max(pl.t1(), pl.t2()) / pl.ea);
  if (!pl.taut_series && pl.w > 0.0)
    length += (pl.h / pl.w) * (std::fabs(std::asinh(pl.v1 / pl.h)) + std::fabs(std::asinh(pl.v2() / pl.h))) +
              (pl.t1() + pl.t2()) / pl.w;
  double stiffness = 0.0;
  for (const auto& row : cable.k_node())
    for (const double k : row) stiffness = std::max(stiffness, std::fabs(k));
  return stiffness * length;
}

// The per-row size of the residual's terms: the load, the products K·u, both cable terms and the
// rounding of every cable's forces on its anchors' translations.
std::vector<double> residual_terms(const CoupledProblem& p, const Iterate& it, std::span<const double> load,
                                   std::span<const double> full, std::span<const double> cable_term) {
  const brq_assembly::DofMap& dofs = p.frame.dofs;
  std::vector<double> terms(dofs.n_free, 0.0);
  for (std::size_t e = 0; e < dofs.n_free; ++e) terms[e] = std::fabs(load[e]);
  nonlinear::add_abs_products(p.frame.stiffness, it.u, terms);
  for (std::size_t d = 0; d < cable_term.size(); ++d)
    if (const std::optional<std::size_t> e = dofs.map[d])
      terms[*e] += std::fabs(cable_term[d]) + (d < p.c_base.size() ? std::fabs(p.c_base[d]) : 0.0);
  const auto at = [&](std::size_t node) {
    const brq_model::Vec3& x = p.coords[node];
    return brq_model::Vec3{x.x + full[6 * node], x.y + full[6 * node + 1], x.z + full[6 * node + 2]};
  };
  for (std::size_t c = 0; c < p.setups.size(); ++c) {
    const CableSetup& s = p.setups[c];
    const double rounding = closure_rounding(it.cables[c], at(s.n1), at(s.n2));
    for (const std::size_t node : {s.n1, s.n2})
      for (std::size_t k = 0; k < 3; ++k)
        if (const std::optional<std::size_t> e = dofs.map[6 * node + k]) terms[*e] += rounding;
  }
  return terms;
}

}  // namespace

StaticPipeline build_frame(const brq_model::Model& model) {
  StaticPipeline frame;
  try {
    frame.index = brq_model::validate(model);
  } catch (const brq_model::ModelError& e) {
    throw AnalysisError(AnalysisError::Model(e));
  }
  frame.dofs = brq_analysis::detail::assembly_step(
      [&] { return brq_assembly::DofMap::build(model, frame.index); });
  frame.rotations = brq_assembly::node_rotations(model, frame.index);
  assemble_frame(model, frame);
  return frame;
}

void assemble_frame(const brq_model::Model& model, StaticPipeline& frame) {
  using brq_analysis::detail::assembly_step;
  frame.bars = assembly_step([&] { return brq_assembly::bar_kinematics(model, frame.index, frame.rotations); });
  frame.springs = assembly_step([&] { return brq_assembly::elastic_springs(model, frame.index); });
  frame.stiffness = assembly_step(
      [&] { return brq_assembly::assemble_stiffness(frame.bars, frame.dofs, frame.springs); });
}

std::optional<std::size_t> unsourced_dof(const brq_model::Model& model, const StaticPipeline& frame,
                                         std::span<const CableSetup> setups) {
  std::vector<bool> marked(frame.dofs.n_full(), false);
  auto mark_node = [&](std::size_t node, std::size_t count) {
    for (std::size_t c = 0; c < count; ++c) marked[6 * node + c] = true;
  };
  for (const brq_model::Bar& bar : model.bars) {
    mark_node(frame.index.nodes.at(bar.n1), 6);
    mark_node(frame.index.nodes.at(bar.n2), 6);
  }
  for (const brq_assembly::SpringTriplet& s : frame.springs) {
    if (s.k == 0.0) continue;
    marked[s.row] = true;
    marked[s.col] = true;
  }
  for (const CableSetup& s : setups) {
    mark_node(s.n1, 3);
    mark_node(s.n2, 3);
  }
  for (std::size_t d = 0; d < marked.size(); ++d)
    if (frame.dofs.is_free(d) && !marked[d]) return d;
  return std::nullopt;
}

std::vector<CableSetup> setups_of(std::span<const brq_model::CableElement> cables,
                                  const StaticPipeline& frame) {
  std::vector<CableSetup> out;
  out.reserve(cables.size());
  for (const brq_model::CableElement& c : cables) {
    CableSetup s;
    s.id = c.id;
    s.n1 = frame.index.nodes.at(c.n1);
    s.n2 = frame.index.nodes.at(c.n2);
    s.l0 = c.l0;
    s.ea = c.ea;
    s.w = c.w;
    out.push_back(std::move(s));
  }
  return out;
}

std::vector<brq_model::Vec3> node_coords(const brq_model::Model& model) {
  std::vector<brq_model::Vec3> out;
  out.reserve(model.nodes.size());
  for (const brq_model::Node& n : model.nodes) out.push_back(n.pos);
  return out;
}

std::vector<double> folded_load(const StaticPipeline& frame, const brq_assembly::LoadVectors& loads) {
  std::vector<double> f = loads.rhs;
  if (!frame.springs.empty() && !loads.prescribed.empty())
    fold_spring_kfp_into(frame.springs, frame.dofs.map, loads.prescribed, f);
  return f;
}

CoupledProblem::CoupledProblem(const StaticPipeline& f, std::vector<brq_model::Vec3> c,
                               std::vector<CableSetup> s, const brq_cable::CatenaryOptions& k)
    : frame(f), coords(std::move(c)), setups(std::move(s)), kernel(k) {
  pattern = nonlinear::csc_triplets(frame.stiffness, 1.0);
  pattern.reserve(pattern.size() + 36 * setups.size());
  for (CableSetup& setup : setups) append_slots(frame.dofs, setup, pattern);
}

Iterate evaluate(const CoupledProblem& p, std::vector<double> u, std::span<const double> load,
                 std::span<const Prescribed> prescribed) {
  const auto start = Clock::now();
  if (p.times) ++p.times->evaluations;
  // Timed on every exit, a rejected trial's failed cable solve included.
  struct Stop {
    NewtonTimes* times;
    Clock::time_point start;
    ~Stop() { add_time(times, &NewtonTimes::evaluation, start); }
  } stop{p.times, start};
  const brq_assembly::DofMap& dofs = p.frame.dofs;
  std::vector<double> full = scatter_full_displacements(dofs, p.frame.rotations, u, prescribed);
  for (std::size_t i = 0; i < std::min(full.size(), p.base.size()); ++i) full[i] += p.base[i];

  Iterate it;
  it.u = std::move(u);
  it.cables = eval_cables(p.coords, p.setups, full, p.kernel);
  std::vector<double> cable_term(dofs.n_full(), 0.0);
  cable_resisting_full(p.setups, it.cables, p.frame.rotations, cable_term);
  it.dc = cable_term;
  for (std::size_t i = 0; i < std::min(it.dc.size(), p.c_base.size()); ++i) it.dc[i] -= p.c_base[i];

  std::vector<double> ku(dofs.n_free, 0.0);
  sparse_matvec(p.frame.stiffness, it.u, ku);
  it.residual.resize(dofs.n_free);
  for (std::size_t e = 0; e < dofs.n_free; ++e) it.residual[e] = load[e] - ku[e];
  for (std::size_t d = 0; d < it.dc.size(); ++d)
    if (it.dc[d] != 0.0)
      if (const std::optional<std::size_t> e = dofs.map[d]) it.residual[*e] -= it.dc[d];

  it.r = nonlinear::inf_norm(it.residual);
  it.tau = p.tol_rel * std::max({nonlinear::inf_norm(load), nonlinear::inf_norm(ku),
                                 nonlinear::inf_norm(it.dc), std::numeric_limits<double>::min()});
  it.floor = nonlinear::rounding_floor(residual_terms(p, it, load, full, cable_term));
  return it;
}

NewtonEnd newton(CoupledProblem& p, Iterate& it, std::span<const double> load,
                 std::span<const Prescribed> prescribed) {
  std::size_t j = 0;
  while (!it.converged()) {
    brq_model::check_interrupt();
    if (j == p.max_iterations) return {false, j};
    const std::vector<double> step = solve_step(p, it);
    ++j;
    double alpha = 1.0;
    bool accepted = false;
    for (std::size_t trial = 0; trial < p.max_backtracks && !accepted; ++trial, alpha *= 0.5) {
      std::vector<double> ut = it.u;
      for (std::size_t i = 0; i < ut.size(); ++i) ut[i] += alpha * step[i];
      try {
        Iterate t = evaluate(p, std::move(ut), load, prescribed);
        // A taut cable is far stiffer along its chord than across it: a full step along a soft
        // (pendulum) mode overstretches the chord, so the residual norm alone would halve the step
        // again and again. The energy of the residual weighs each term by its stiffness.
        if (t.converged() || nonlinear::accept_trial(p.slots, step, it.residual, it.r, t.residual, t.r, t.tau)) {
          it = std::move(t);
          accepted = true;
        }
      } catch (const CableFailure&) {
        // An inadmissible chord at the trial point halves the step.
      }
    }
    if (!accepted) return {false, j};
  }
  return {true, j};
}

void require_finite(std::span<const double> values, const char* context) {
  for (double v : values)
    if (!std::isfinite(v))
      throw AnalysisError(AnalysisError::Solve(
          brq_solver::SolveError(brq_solver::SolveErrorKind::NonFiniteSolution, context)));
}

CaseResult recover(const brq_model::Model& model, const brq_model::LoadCase& load_case,
                   const StaticPipeline& frame, const brq_assembly::LoadVectors& loads,
                   std::span<const double> u, std::span<const double> reaction_add, const char* context) {
  CaseLoads case_loads;
  case_loads.push_back(loads);
  SolutionMatrix solution(frame.dofs.n_free, 1);
  std::copy(u.begin(), u.end(), solution.values.begin());
  const BarMaps maps = build_bar_maps(model, frame.bars);
  const RecoveryBatch batch{frame, model, std::span<const brq_model::LoadCase>(&load_case, 1), solution,
                            case_loads, maps};
  CaseResult result = recover_case(batch, 0);
  for (std::size_t i = 0; i < std::min(result.reactions.size(), reaction_add.size()); ++i)
    result.reactions[i] += reaction_add[i];
  result.non_superposable = true;
  require_finite(result.u_full, context);
  require_finite(result.reactions, context);
  return result;
}

}  // namespace brq_analysis::cable_static::detail
