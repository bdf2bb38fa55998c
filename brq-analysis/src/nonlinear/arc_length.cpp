// Crisfield's cylindrical arc-length method on the co-rotational system.
#include "brq_analysis/nonlinear/arc_length.hpp"

#include <algorithm>
#include <cmath>

#include "brq_analysis/nonlinear/norms.hpp"
#include "brq_model/interrupt.hpp"
#include "corot_drive.hpp"

namespace brq_analysis::nonlinear {
namespace {

using E = ArcError;
// An Attempt starts with an infinite residual, and that value is kept when no residual is ever
// formed.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Reports only the first broken rule. Writing the checks as !(x > 0) also rejects NaN while still
// accepting +inf for the stop limits.
void validate(const ArcOptions& o) {
  const char* rule = nullptr;
  if (!(std::isfinite(o.arc_length) && o.arc_length > 0.0)) rule = "arc_length must be finite and > 0";
  else if (o.max_steps < 1) rule = "max_steps must be >= 1";
  else if (o.max_iterations < 1) rule = "max_iterations must be >= 1";
  else if (!(std::isfinite(o.tol_rel) && o.tol_rel > 0.0)) rule = "tol_rel must be finite and > 0";
  else if (!(std::isfinite(o.tol_abs) && o.tol_abs >= 0.0)) rule = "tol_abs must be finite and >= 0";
  else if (!(o.stop_lambda > 0.0)) rule = "stop_lambda must be > 0 (or +inf)";
  else if (!(o.stop_disp_inf > 0.0)) rule = "stop_disp_inf must be > 0 (or +inf)";
  if (rule) throw E(E::BadOptions{rule});
}

// Uses a's length, so b must be at least as long.
double dot(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
  return s;
}

// One attempt's outcome: converged at (u, λ) with its evaluations, or failed with the last residual
// it formed (none when it failed at its predictor) and the element that failed, if one did.
struct Attempt {
  bool converged = false;
  std::vector<double> u, du;
  double lambda = 0.0;
  corot::Evaluations evals;
  std::uint64_t iterations = 0;
  double residual = kInf;
  double tol = 0.0;
  bool evaluated = false;
  std::optional<corot::EvalFailure> element_failure;
};

// The load correction from ‖a + δλ·δu_F‖² = Δl²; nothing for complex roots.
std::optional<double> load_correction(const std::vector<double>& a, const std::vector<double>& du_f,
                                      const std::vector<double>& du, double dl) {
  // Expanding ‖a + δλ·du_f‖² = dl² gives qa·δλ² + qb·δλ + qc = 0. There is no answer when qa is
  // not positive or the discriminant is negative or non-finite.
  const double qa = dot(du_f, du_f), qb = 2.0 * dot(du_f, a), qc = dot(a, a) - dl * dl;
  const double disc = qb * qb - 4.0 * qa * qc;
  if (!(qa > 0.0) || !(disc >= 0.0) || !std::isfinite(disc)) return std::nullopt;
  const double root = std::sqrt(disc);
  const double s1 = (-qb + root) / (2.0 * qa), s2 = (-qb - root) / (2.0 * qa);
  auto forward = [&](double s) {
    double m = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) m += (a[i] + s * du_f[i]) * du[i];
    return m;
  };
  // Keeps the root whose new increment projects further onto the current increment du, so the path
  // does not turn back. On a tie it keeps the root nearer the linear estimate −qc/qb.
  const double m1 = forward(s1), m2 = forward(s2);
  if (m1 > m2) return s1;
  if (m2 > m1) return s2;
  const double linear = qb == 0.0 ? 0.0 : -qc / qb;
  return std::fabs(s1 - linear) <= std::fabs(s2 - linear) ? s1 : s2;
}

class Tracer {
 public:
  Tracer(detail::CorotStart start, const ArcOptions& opt)
      : s_(std::move(start)), opt_(opt), scratch_(s_.sys.n_free, s_.sys.n_full),
        u_full_(s_.sys.n_full, 0.0) {}

  // The load direction ∂(load)/∂λ at u: F, with each applied moment taken through J(ψ)ᵀ.
  // Leaves the six-per-node form of u in u_full_.
  std::vector<double> load_direction(const std::vector<double>& u) {
    // Writes the six-per-node form of u into u_full_, which the following external_load call
    // reads.
    s_.sys.expand(u, u_full_);
    std::vector<double> f(s_.sys.n_free);
    s_.sys.external_load(1.0, u_full_, f);
    return f;
  }

  // The predictor solves with the tangent already held in slots and scales du_f so that ‖Δu‖ = dl.
  // For example, ‖du_f‖² = 4 with dl = 0.1 gives δλ = 0.05. The sign is flipped when du_f opposes
  // the previous step's increment.
  Attempt attempt(const std::vector<double>& u0, double lambda0, double dl, const std::vector<double>* previous) {
    Attempt at;
    std::vector<double> du_f = detail::solve_held(s_.slots, load_direction(u0));
    const double norm2 = dot(du_f, du_f);
    // A non-finite or zero load response returns an attempt that is not evaluated.
    if (!(std::isfinite(norm2) && norm2 > 0.0)) return at;
    double dlambda = dl / std::sqrt(norm2);
    if (previous && dot(du_f, *previous) < 0.0) dlambda = -dlambda;
    at.du.resize(u0.size());
    at.u.resize(u0.size());
    for (std::size_t i = 0; i < u0.size(); ++i) {
      at.du[i] = dlambda * du_f[i];
      at.u[i] = u0[i] + at.du[i];
    }
    at.lambda = lambda0 + dlambda;
    // Corrector loop: evaluate, then stop on convergence, a non-finite residual or the iteration
    // limit; otherwise refactor the tangent at the current point and correct both u and λ on the
    // constraint sphere.
    for (;;) {
      brq_model::check_interrupt();
      auto ev = detail::evaluate_at(s_.sys, at.u, at.lambda, opt_.tol_rel, opt_.tol_abs, scratch_, u_full_);
      if (const auto* failed = std::get_if<corot::EvalFailure>(&ev)) {
        at.element_failure = *failed;
        return at;
      }
      detail::Evaluated& evaluated = std::get<detail::Evaluated>(ev);
      at.residual = evaluated.r_norm;
      at.tol = evaluated.tol;
      at.evaluated = true;
      if (evaluated.r_norm <= evaluated.tol) {
        at.converged = true;
        at.evals = std::move(evaluated.evals);
        return at;
      }
      // The limit is tested before the count grows, so up to max_iterations corrections are made
      // and the point is evaluated after each one.
      if (!std::isfinite(evaluated.r_norm) || at.iterations >= opt_.max_iterations) return at;
      ++at.iterations;
      // This replaces the tangent held in slots, which is why run refactors at the last converged
      // point after a failed attempt.
      if (!detail::factor_tangent(s_.sys, evaluated.evals, at.lambda, u_full_, s_.slots)) return at;
      const std::vector<double> du_r = detail::solve_held(s_.slots, scratch_.residual);
      du_f = detail::solve_held(s_.slots, load_direction(at.u));
      std::vector<double> a(u0.size());
      // a is the increment after the residual correction alone; the root found below then adds the
      // load part.
      for (std::size_t i = 0; i < a.size(); ++i) a[i] = at.du[i] + du_r[i];
      const auto dl_corr = load_correction(a, du_f, at.du, dl);
      if (!dl_corr) return at;
      for (std::size_t i = 0; i < a.size(); ++i) {
        at.du[i] = a[i] + *dl_corr * du_f[i];
        at.u[i] = u0[i] + at.du[i];
      }
      at.lambda += *dl_corr;
    }
  }

  // The trace starts with a zero point at λ = 0 that carries the starting negative-pivot count of
  // 0. Step lengths are kept between arc_length/16 and 4·arc_length, but only by the adaptation.
  ArcTrace run(const brq_model::Model& model) {
    ArcTrace trace;
    for (const brq_model::Node& node : model.nodes) trace.node_ids.push_back(node.id);
    const std::size_t n = s_.sys.n_free;
    std::vector<double> u0(n, 0.0), previous;
    double lambda0 = 0.0;
    corot::Evaluations evals0 = s_.evals;
    trace.points.push_back({std::vector<double>(s_.sys.n_full, 0.0), 0.0, 0});
    double dl = opt_.arc_length;
    const double dl_min = opt_.arc_length / 16.0, dl_max = 4.0 * opt_.arc_length;

    for (std::uint64_t step = 1; step <= opt_.max_steps; ++step) {
      brq_model::check_interrupt();
      std::uint64_t cuts = 0;
      Attempt at;
      // Retries the step with dl halved, so max_cuts allows that many halvings. For example,
      // arc_length 1 with max_cuts 3 tries 1, 0.5, 0.25 and 0.125, then fails. A reduced dl
      // carries into later steps.
      for (;;) {
        at = attempt(u0, lambda0, dl, previous.empty() ? nullptr : &previous);
        if (at.converged) break;
        // Iterations of failed attempts also count toward the total.
        trace.total_iterations += at.iterations;
        if (cuts == opt_.max_cuts) fail_step(trace, step, dl, cuts, at);
        s_.sys.expand(u0, u_full_);
        // Restores the tangent at the last converged point, which the failed attempt overwrote,
        // before the next predictor uses it.
        detail::factor_tangent_strict(s_.sys, evals0, lambda0, u_full_, s_.slots);
        ++cuts;
        ++trace.total_cuts;
        dl *= 0.5;
      }
      s_.sys.expand(at.u, u_full_);
      // One factorisation gives both the inertia of the new point and the tangent for the next
      // step's predictor.
      if (!detail::factor_tangent(s_.sys, at.evals, at.lambda, u_full_, s_.slots))
        fail_step(trace, step, dl, cuts, at, true);
      trace.total_iterations += at.iterations;
      const std::uint64_t n_neg = s_.slots.factor->inertia().negative;
      // A change in the negative-pivot count records the index of the point about to be pushed as
      // a crossing.
      if (n_neg != trace.points.back().n_neg) trace.crossings.push_back(trace.points.size());
      trace.points.push_back({u_full_, at.lambda, n_neg});

      // Scales dl by sqrt(desired/actual) clamped to [0.5, 2], with 0 iterations treated as 1. For
      // example, desired 5 against actual 20 gives √0.25 = 0.5, so dl halves, then it is kept
      // within [dl_min, dl_max].
      if (opt_.desired_iterations != 0) {
        const double ratio = static_cast<double>(opt_.desired_iterations) /
                             static_cast<double>(std::max<std::uint64_t>(at.iterations, 1));
        const double factor = std::clamp(std::sqrt(ratio), 0.5, 2.0);
        dl = std::min(std::max(factor * dl, dl_min), dl_max);
      }
      // The point is kept before stopping, and a NaN displacement norm also stops. Running through
      // max_steps ends normally with the trace.
      if (std::fabs(at.lambda) >= opt_.stop_lambda || !(inf_norm(at.u) < opt_.stop_disp_inf)) break;
      // The accepted increment becomes the reference for the next predictor's sign.
      previous = std::move(at.du);
      u0 = std::move(at.u);
      lambda0 = at.lambda;
      evals0 = std::move(at.evals);
    }
    return trace;
  }

 private:
  // Copies the trace into the failure so the error still carries every converged point; it always
  // throws.
  [[noreturn]] static void fail_step(const ArcTrace& trace, std::uint64_t step, double dl, std::uint64_t cuts,
                                     const Attempt& last, bool singular_tangent = false) {
    auto f = std::make_shared<ArcStepFailure>(ArcStepFailure{trace, step, dl, cuts, last.iterations, last.residual,
                                                             last.tol, singular_tangent, last.evaluated,
                                                             last.element_failure});
    throw E(E::StepFailed{std::move(f)});
  }

  detail::CorotStart s_;
  ArcOptions opt_;
  NewtonScratch scratch_;
  std::vector<double> u_full_;
};

}  // namespace

// Options are validated before any model work. Co-rotational errors are wrapped into the Corot
// payload, while ArcError passes through unchanged.
ArcTrace arc_length_trace(const brq_model::Model& model, const ArcOptions& options) {
  validate(options);
  try {
    Tracer tracer(detail::accepted_start<E>(model), options);
    return tracer.run(model);
  } catch (const corot::NonlinearError& e) {
    throw E(E::Corot{e});
  }
}

}  // namespace brq_analysis::nonlinear
