// Ruin-load bracket: geometric growth of certified probes, then bisection.
#include "brq_analysis/nonlinear/ruin_load.hpp"

#include <algorithm>
#include <cmath>

#include "brq_analysis/nonlinear/line_search.hpp"
#include "brq_analysis/nonlinear/norms.hpp"
#include "brq_model/interrupt.hpp"
#include "brq_model/number_text.hpp"
#include "brq_solver/sparse_ldlt.hpp"
#include "corot_drive.hpp"

namespace brq_analysis::nonlinear {
namespace {

using E = RuinError;
using Oracle = RuinOracle;

// Both tests fail for NaN and for infinities, because isfinite is false for them. The non-negative
// form admits zero, so tol_abs and tol_energy_abs can be set to 0.
bool positive_finite(double v) { return std::isfinite(v) && v > 0.0; }
bool non_negative_finite(double v) { return std::isfinite(v) && v >= 0.0; }

// The rules are checked in a fixed order and only the first broken one is thrown. Since lambda_max
// must be at least lambda_init, the first probe always lies within the cap. lambda_tol_rel below 1
// keeps the bisection's stopping width smaller than hi.
void validate(const RuinOptions& o) {
  const char* rule = nullptr;
  if (o.max_iterations < 1) rule = "max_iterations must be >= 1";
  else if (!positive_finite(o.tol_rel)) rule = "tol_rel must be finite and > 0";
  else if (!non_negative_finite(o.tol_abs)) rule = "tol_abs must be finite and >= 0";
  else if (!positive_finite(o.tol_energy_rel)) rule = "tol_energy_rel must be finite and > 0";
  else if (!non_negative_finite(o.tol_energy_abs)) rule = "tol_energy_abs must be finite and >= 0";
  else if (o.substeps < 1) rule = "substeps must be >= 1";
  else if (o.max_backtracks < 1) rule = "max_backtracks must be >= 1";
  else if (!positive_finite(o.lambda_init)) rule = "lambda_init must be finite and > 0";
  else if (!(std::isfinite(o.growth) && o.growth > 1.0)) rule = "growth must be finite and > 1";
  else if (!(std::isfinite(o.lambda_max) && o.lambda_max >= o.lambda_init))
    rule = "lambda_max must be finite and >= lambda_init";
  else if (!(positive_finite(o.lambda_tol_rel) && o.lambda_tol_rel < 1.0))
    rule = "lambda_tol_rel must be finite, > 0 and < 1";
  if (rule) throw E(E::BadOptions{rule});
}

// Each negative d value of the current factor counts once. newton and ruin_probe report any
// nonzero count as TangentIndefinite with that count.
std::uint64_t negative_d_values(const FactorSlots& slots) {
  const std::vector<double> d = slots.factor->d_values();
  return static_cast<std::uint64_t>(std::count_if(d.begin(), d.end(), [](double x) { return x < 0.0; }));
}

// Newton at λ from the state in place, which is in equilibrium at λ_from: nothing when it
// converged, else the evidence. An iterate
// whose tangent is indefinite is evidence too: the iteration has entered the unstable zone and
// may converge beyond it, on an inverted branch whose tangent is positive again.
std::optional<Oracle> newton(const corot::CorotSystem& sys, FactorSlots& slots, CorotState& state,
                             NewtonScratch& scratch, const RuinOptions& opt, double lambda_from, double lambda) {
  const std::size_t n = sys.n_free;
  sys.expand(state.u, state.u_full);
  sys.external_load(lambda, state.u_full, scratch.load);
  // The start is in equilibrium at lambda_from, so this residual comes mostly from the load change
  // to lambda.
  const corot::ResidualNorms start = sys.residual(state.evals, scratch.load, scratch.f_int, scratch.residual);
  double r_norm = start.norm;
  // The size of the load step is passed as a scale for the entry tolerance: |λ − λ_from| times the
  // infinity norm of the reference load. For example, a step from 2 to 2.5 with ‖rhs‖∞ = 10 passes
  // 5.
  double tol = corot::entry_tolerance(start, opt.tol_rel, opt.tol_abs,
                                      std::fabs(lambda - lambda_from) * inf_norm(sys.loads.rhs));
  std::vector<double> r_trial(n);
  // The test is written as !(r_norm <= tol), so a NaN residual keeps iterating instead of counting
  // as converged. j counts tangent factorisations and is advanced inside the body.
  for (std::uint64_t j = 0; !(r_norm <= tol);) {
    brq_model::check_interrupt();
    // This is checked before factoring, so exactly max_iterations tangents are tried before
    // Diverged is reported.
    if (j == opt.max_iterations) return Oracle{Oracle::Diverged{lambda, opt.max_iterations, r_norm}};
    sys.expand(state.u, state.u_full);
    // A tangent that cannot be factored still counts as an iteration in the reported count.
    if (!detail::factor_tangent(sys, state.evals, lambda, state.u_full, slots)) {
      ++j;
      return Oracle{Oracle::Diverged{lambda, j, r_norm}};
    }
    ++j;
    // The tangent of each iterate is checked before a step is solved on it, so an unstable iterate
    // ends the solve even if a later iterate would converge.
    if (const std::uint64_t negative = negative_d_values(slots))
      return Oracle{Oracle::TangentIndefinite{lambda, negative}};
    const std::vector<double> du = detail::solve_held(slots, scratch.residual);
    double alpha = 1.0;
    bool accepted = false;
    // alpha is halved after each refused trial: 1, 0.5, 0.25, and so on. With max_backtracks = 3,
    // the smallest step tried is 0.25·du.
    for (std::uint64_t trial = 0; trial < opt.max_backtracks; ++trial, alpha *= 0.5) {
      for (std::size_t i = 0; i < n; ++i) scratch.u_trial[i] = state.u[i] + alpha * du[i];
      auto evaluated = sys.eval_all(scratch.u_trial, state.u_full);
      // A trial that cannot be evaluated is treated like a refused one, and the next, halved step
      // is tried.
      if (std::holds_alternative<corot::EvalFailure>(evaluated)) continue;
      auto evals = std::move(std::get<corot::Evaluations>(evaluated));
      sys.external_load(lambda, state.u_full, scratch.load);  // eval_all left the trial in u_full
      const corot::ResidualNorms at_trial = sys.residual(evals, scratch.load, scratch.f_int, r_trial);
      const double r_t = at_trial.norm;
      const double tol_t = corot::residual_tolerance(at_trial, opt.tol_rel, opt.tol_abs);
      // On acceptance, the trial's residual and its own tolerance replace the current ones. The
      // swap avoids a copy and leaves the old residual in r_trial as scratch for the next trial.
      if (accept_trial(slots, du, scratch.residual, r_norm, r_trial, r_t, tol_t)) {
        state.u = scratch.u_trial;
        state.evals = std::move(evals);
        scratch.residual.swap(r_trial);
        r_norm = r_t;
        tol = tol_t;
        accepted = true;
        break;
      }
    }
    // Every halved step was refused, so Diverged is reported with the iterations used so far.
    if (!accepted) return Oracle{Oracle::Diverged{lambda, j, r_norm}};
  }
  // This leaves u_full matching the returned u for the caller, who factors the tangent at it next.
  sys.expand(state.u, state.u_full);
  return std::nullopt;
}

}  // namespace

// Every evidence alternative carries a lambda field, and visit reads it from whichever alternative
// is held.
double RuinOracle::lambda() const {
  return std::visit([](const auto& e) { return e.lambda; }, evidence);
}

// kTags is indexed by the variant's alternative index, so its order must match the declaration
// order of the evidence alternatives.
const char* RuinOracle::tag() const {
  static const char* const kTags[] = {"TangentIndefinite", "SingularTangent", "Diverged"};
  return kTags[evidence.index()];
}

// std::visit picks one Renderer overload per payload alternative, and each payload alternative
// needs its own overload to compile.
std::string RuinErrorKinds::render(const Payload& payload) {
  struct Renderer {
    std::string operator()(const BadOptions& p) const { return brq_model::fmt("bad ruin-load options: {}", p.rule); }
    std::string operator()(const Corot& p) const { return brq_model::fmt("ruin-load (corot surface): {}", p.error.what()); }
    std::string operator()(const ZeroLoadDirection&) const {
      return "ruin-load: the load case assembles to a zero free-DOF vector \u2014 there is no load direction to scale";
    }
    std::string operator()(const NotPositiveDefiniteAtStart& p) const {
      return brq_model::fmt("ruin-load: the tangent at zero load is not positive-definite ({} negative pivots) "
                            "\u2014 the unloaded structure is already unstable",
                            p.negative_pivots);
    }
    std::string operator()(const NoFailure& p) const {
      return brq_model::fmt("ruin-load: stable at every certified multiplier up to lambda_max = {} \u2014 this load "
                            "direction does not fail below the cap",
                            brq_model::num_exp(p.lambda_max, 3));
    }
  };
  return std::visit(Renderer{}, payload);
}

// state is taken by value, so the caller's certified state is untouched whatever the probe finds.
// Each substep is solved by newton from the previous one, then its converged tangent is checked.
ProbeOutcome ruin_probe(const corot::CorotSystem& sys, FactorSlots& slots, CorotState state, NewtonScratch& scratch,
                        const RuinOptions& opt, double lambda_lo, double lambda_target) {
  ProbeOutcome out;
  double lambda_from = lambda_lo;
  for (std::uint64_t v = 1; v <= opt.substeps; ++v) {
    brq_model::check_interrupt();
    // For example, lambda_lo = 2, target = 4 and substeps = 4 give 2.5, 3 and 3.5, then exactly 4.
    // The last substep uses lambda_target itself, so rounding cannot leave it short.
    const double lambda = v < opt.substeps ? lambda_lo + (lambda_target - lambda_lo) *
                                                             (static_cast<double>(v) / static_cast<double>(opt.substeps))
                                           : lambda_target;
    if (auto diverged = newton(sys, slots, state, scratch, opt, lambda_from, lambda)) {
      out.oracle = std::move(diverged);
      return out;
    }
    // newton only checks tangents at iterates before stepping, so the tangent at the converged
    // state is factored and checked here.
    if (!detail::factor_tangent(sys, state.evals, lambda, state.u_full, slots)) {
      out.oracle = Oracle{Oracle::SingularTangent{lambda}};
      return out;
    }
    if (const std::uint64_t negative = negative_d_values(slots)) {
      out.oracle = Oracle{Oracle::TangentIndefinite{lambda, negative}};
      return out;
    }
    // Each passing substep stores a copy of its state. On a later failure, the caller can then
    // raise lo to the last certified substep rather than keep the probe's start.
    out.certified = std::make_pair(lambda, state);
    lambda_from = lambda;
  }
  // state is moved out only when every substep passed. Callers read p.state only when there is no
  // oracle.
  out.state = std::move(state);
  return out;
}

RuinLoadResult ruin_load(const brq_model::Model& model, const RuinOptions& opt) {
  validate(opt);
  try {
    detail::CorotStart s = detail::accepted_start<E>(model);
    NewtonScratch scratch(s.sys.n_free, s.sys.n_full);
    // The certified state at λ = 0 has zero displacements and the start's evaluations.
    CorotState certified{std::vector<double>(s.sys.n_free, 0.0), std::vector<double>(s.sys.n_full, 0.0), s.evals};
    // lo is the largest multiplier certified stable. hi is the smallest at which evidence was
    // found.
    double lo = 0.0, hi = 0.0, lambda = opt.lambda_init;
    std::uint64_t probes = 1;
    std::optional<Oracle> kept;

    // Raises the lower bracket to a probe's last certified substep, if any.
    auto take_certified = [&](ProbeOutcome& p) {
      if (p.certified) {
        lo = p.certified->first;
        certified = std::move(p.certified->second);
      }
    };
    // This is the growth phase. For example, lambda_init 1, growth 2 and lambda_max 10 probe 1, 2,
    // 4 and 8. Then 16 > 10 throws NoFailure, so lambda_max itself is never probed.
    for (;;) {
      ProbeOutcome p = ruin_probe(s.sys, s.slots, certified, scratch, opt, lo, lambda);
      if (!p.oracle) {
        certified = std::move(p.state);
        lo = lambda;
        if (opt.growth * lambda > opt.lambda_max) throw E(E::NoFailure{opt.lambda_max});
        lambda = opt.growth * lambda;
        ++probes;
        continue;
      }
      // hi is the λ of the substep that failed, not the probe's target, so the bracket can be
      // tighter than the probe.
      hi = p.oracle->lambda();
      kept = std::move(p.oracle);
      take_certified(p);
      break;
    }
    // Bisection stops once the width is at most lambda_tol_rel·hi. For example, hi = 8 and
    // lambda_tol_rel = 0.01 stop below 0.08.
    while (hi - lo > opt.lambda_tol_rel * hi) {
      const double mid = (lo + hi) * 0.5;
      // When lo and hi are adjacent doubles, the midpoint can round onto one of them, and probing
      // it would not shrink the bracket.
      if (mid <= lo || mid >= hi) break;
      // Every probe continues from the equilibrium certified at lo.
      ProbeOutcome p = ruin_probe(s.sys, s.slots, certified, scratch, opt, lo, mid);
      ++probes;
      if (!p.oracle) {
        certified = std::move(p.state);
        lo = mid;
      } else {
        hi = p.oracle->lambda();
        kept = std::move(p.oracle);
        take_certified(p);
      }
    }
    // kept is always set here, because the growth loop only breaks after assigning it. The result
    // holds the last evidence, the displacements certified at lo, the bracket and the probe count.
    RuinLoadResult out{*kept, std::move(certified.u_full), {}, lo, hi, probes};
    for (const brq_model::Node& node : model.nodes) out.node_ids.push_back(node.id);
    return out;
  } catch (const corot::NonlinearError& e) {
    throw E(E::Corot{e});
  }
}

}  // namespace brq_analysis::nonlinear
