// The Newton driver: load substeps, one tangent factorisation per iteration, a halving line
// search on the same step, and the converged state expanded to every DOF.
#include <chrono>
#include <cmath>
#include <optional>

#include "brq_analysis/analysis_error.hpp"
#include "brq_fiber/linalg/stall_watch.hpp"
#include "brq_model/interrupt.hpp"
#include "brq_solver/solve_error.hpp"
#include "nl_system.hpp"

namespace brq_fiber::matnl {

namespace {

using E = MaterialNlError;

// Past the collapse load the residual settles on the load the mechanism cannot carry, and every
// further iteration accepts a shorter step that lowers it by less: four iterations that together
// lower it by less than a thousandth end the substep. Newton short of collapse lowers it by far
// more in each single iteration.
constexpr std::size_t kStallWindow = 4;
constexpr double kStallFall = 1e-3;
// A step that does not halve a residual within the floor only moved rounding.
constexpr double kFloorFall = 0.5;

// Runs `work` and, with a profile, adds its wall time to `seconds`.
template <typename Work>
auto timed(NewtonProfile* profile, double NewtonProfile::*seconds, Work&& work) {
  if (!profile) return work();
  const auto start = std::chrono::steady_clock::now();
  struct Stop {
    NewtonProfile* p;
    double NewtonProfile::*s;
    std::chrono::steady_clock::time_point t0;
    ~Stop() { p->*s += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(); }
  } stop{profile, seconds, start};
  return work();
}

Evals evaluate_profiled(const NlSystem& sys, std::span<const double> u, const Evals& warm, NewtonProfile* profile,
                        Evaluation mode) {
  static const Evals cold;
  Evals out = timed(profile, &NewtonProfile::evaluate_s,
                    [&] { return sys.evaluate(u, profile && profile->cold_starts ? cold : warm, mode); });
  if (profile) {
    ++profile->evaluations;
    for (const std::optional<frame::FrameEval>& e : out) {
      if (!e) continue;
      profile->element_iterations += e->iterations;
      for (const frame::StationState& st : e->stations) {
        profile->section_iterations += st.iterations;
        ++profile->station_solves;
      }
    }
  }
  return out;
}

// A line-search trial: the state, its element evaluations and its out-of-balance force.
struct LineSearchTrial {
  std::vector<double> u;
  Evals evals;
  Balance at;
};

Evals evaluate_or_fail(const NlSystem& sys, std::span<const double> u, NewtonProfile* profile) {
  try {
    return evaluate_profiled(sys, u, {}, profile, Evaluation::FirstFailureInBarOrder);
  } catch (const ElementFailure& f) {
    throw E(E::Element{f.bar, f.error});
  }
}

MaterialNlSolution converged_state(const NlSystem& sys, std::span<const double> u, const Evals& evals,
                                   std::vector<double> trace, std::uint64_t iterations) {
  MaterialNlSolution out;
  out.displacements = sys.full_displacements(u);
  out.reactions = sys.balance(u, evals, 1.0, 1.0, 0.0).f_int;
  for (std::size_t p = 0; p < out.reactions.size(); ++p) out.reactions[p] -= sys.load_full[p];
  for (const std::vector<double>* values : {&out.displacements, &out.reactions}) {
    for (double v : *values) {
      if (std::isfinite(v)) continue;
      const brq_analysis::AnalysisError error(brq_analysis::AnalysisError::Solve(brq_solver::solve_error_text(
          brq_solver::SolveErrorKind::NonFiniteSolution, "material-NL converged state")));
      throw E(E::AnalysisLayer{error.what()});
    }
  }
  for (std::size_t e : sys.fiber_elems) {
    const DriverElem& el = sys.elems[e];
    const frame::FrameEval& eval = *evals[e];
    out.basic_forces.emplace_back(el.bar, eval.q);
    const std::vector<double> xis = el.fiber->element.station_xis();
    std::vector<StationResult> stations;
    stations.reserve(xis.size());
    for (std::size_t i = 0; i < xis.size(); ++i)
      stations.push_back({xis[i], eval.stations[i].plane, eval.stations[i].s});
    out.section_states.emplace_back(el.bar, std::move(stations));
  }
  out.residual_trace = std::move(trace);
  out.node_ids = sys.node_ids;
  out.iterations = iterations;
  return out;
}

}  // namespace

MaterialNlSolution solve_material_nl(const brq_model::Model& model, std::span<const FiberBarSpec> specs,
                                     const MaterialNlOptions& options) {
  return solve_material_nl_profiled(model, specs, options, nullptr);
}

MaterialNlSolution solve_material_nl_profiled(const brq_model::Model& model, std::span<const FiberBarSpec> specs,
                                              const MaterialNlOptions& options, NewtonProfile* profile) {
  admit(model, specs, options);
  const NlSystem sys = NlSystem::build(model, specs, options);

  std::vector<double> u(sys.dofs.n_free, 0.0);
  Evals evals = evaluate_or_fail(sys, u, profile);
  TangentFactor tangent;
  std::vector<double> trace;
  std::uint64_t total = 0;

  for (std::uint64_t k = 1; k <= options.substeps; ++k) {
    brq_model::check_interrupt();
    const double lambda = static_cast<double>(k) / static_cast<double>(options.substeps);
    Balance at = sys.balance(u, evals, lambda, options.tol_rel, options.tol_abs);
    trace.push_back(at.norm);
    if (at.norm <= at.tolerance) continue;

    // Where Newton can go no further (the cap, no better trial, a stall), a residual within what
    // the internal forces are known to, equation by equation, is converged: it is rounding and
    // where the element and station iterations stopped, not a load the structure cannot carry.
    std::optional<FloorVerdict> verdict;  // of the current state, formed once when first asked for
    const auto at_floor = [&] {
      if (!verdict) verdict = sys.floor_verdict(u, evals, at);
      return verdict->within;
    };
    const auto not_converged = [&](std::uint64_t n) {
      at_floor();
      return E(E::NotConverged{trace, k, options.substeps, n, at.norm, verdict->tolerance});
    };
    linalg::StallWatch stall(kStallWindow, kStallFall);
    stall.stalled(at.norm);
    for (std::uint64_t n = 0;;) {
      brq_model::check_interrupt();
      if (n == options.max_iterations) {
        if (at_floor()) break;
        throw not_converged(n);
      }
      const brq_solver::CscMatrix k_t = timed(profile, &NewtonProfile::tangent_s, [&] { return sys.tangent(evals); });
      timed(profile, &NewtonProfile::factor_s, [&] { tangent.factor(k_t); });
      std::vector<double> du = at.residual;
      timed(profile, &NewtonProfile::solve_s, [&] { tangent.solve_in_place(du); });
      ++n;
      ++total;

      bool accepted = false;
      double t = 1.0;
      std::optional<LineSearchTrial> full_step;  // the full step, kept while no trial is accepted
      for (std::uint64_t trial = 0; trial < options.max_backtracks && !accepted; ++trial, t *= 0.5) {
        brq_model::check_interrupt();  // each trial evaluates every element: near collapse, many fail
        std::vector<double> u_trial = u;
        for (std::size_t i = 0; i < u.size(); ++i) u_trial[i] += t * du[i];
        Evals trial_evals;
        try {
          trial_evals = evaluate_profiled(sys, u_trial, evals, profile, Evaluation::UntilAnyFails);
        } catch (const ElementFailure&) {
          continue;
        }
        Balance b = sys.balance(u_trial, trial_evals, lambda, options.tol_rel, options.tol_abs);
        if (b.norm < at.norm || b.norm <= b.tolerance) {
          u = std::move(u_trial);
          evals = std::move(trial_evals);
          at = std::move(b);
          verdict.reset();
          accepted = true;
        } else if (trial == 0) {
          full_step = LineSearchTrial{std::move(u_trial), std::move(trial_evals), std::move(b)};
        }
      }
      if (!accepted) {
        // The full step solves the linearised equations: where its residual is within its floor,
        // it is the answer; else the state in place, if within its own.
        if (full_step && sys.floor_verdict(full_step->u, full_step->evals, full_step->at).within) {
          u = std::move(full_step->u);
          evals = std::move(full_step->evals);
          at = std::move(full_step->at);
          trace.push_back(at.norm);
          break;
        }
        if (at_floor()) break;
        throw not_converged(n);
      }
      const double before = trace.back();
      trace.push_back(at.norm);
      if (at.norm <= at.tolerance) break;
      // Newton short of the floor lowers the residual by far more than half in a step.
      if (!(at.norm < kFloorFall * before) && at_floor()) break;
      if (stall.stalled(at.norm)) {
        if (at_floor()) break;
        throw not_converged(n);
      }
    }
  }
  if (profile) profile->symbolic_analyses = tangent.symbolic_analyses();
  return converged_state(sys, u, evals, std::move(trace), total);
}

}  // namespace brq_fiber::matnl
