// Resultants and tangent of a strain plane, and the Newton solve for the plane of an action.
#include <algorithm>
#include <cmath>
#include <limits>

#include "brq_rc/rc_error.hpp"
#include "brq_rc/state.hpp"
#include "brq_model/interrupt.hpp"

namespace brq_rc::state {

namespace {

// The relative error limit for each component as ErrorMeasure scales it. The iteration cap appears
// in the non-convergence message.
constexpr double kTolerance = 1e-12;
constexpr int kMaxIterations = 400;
// Each trial halves the step, so the smallest step tried is 2^-39 of the Newton step.
constexpr int kLineSearchTrials = 40;

// Sums w·g·gᵀ over the fibres, where g = (1, z, -y) is the derivative of the fibre strain with
// respect to (eps0, ky, kz). The solve falls back to this matrix's factorization whenever the
// current tangent is singular.
Mat3 sup_tangent_matrix(std::span<const Fibre> fibres) {
  Mat3 k{};
  for (const Fibre& f : fibres) {
    const Vec3 g{1.0, f.z, -f.y};
    const double w = sup_tangent(f.law) * f.area;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) k[r][c] += w * g[r] * g[c];
  }
  return k;
}

struct ErrorMeasure {
  Vec3 target, ref;
  double operator()(const Vec3& resultants) const {
    double err = 0.0;
    for (int i = 0; i < 3; ++i) {
      const double e = std::abs(resultants[i] - target[i]) / ref[i];
      if (!(e <= err)) err = e;  // a NaN resultant keeps the error NaN: never converged
    }
    return err;
  }
};

// Each ref is the largest of |action|, 1e-3 of the matching sup-tangent-weighted sum, and the
// smallest normal double, so it is never zero. For N = 0, the ref for N is 1e-3·Σw.
ErrorMeasure error_measure(std::span<const Fibre> fibres, const SectionAction& a) {
  double sum_a = 0.0, sum_z = 0.0, sum_y = 0.0;
  for (const Fibre& f : fibres) {
    const double w = sup_tangent(f.law) * f.area;
    sum_a += w;
    sum_z += w * std::abs(f.z);
    sum_y += w * std::abs(f.y);
  }
  const double tiny = std::numeric_limits<double>::min();
  return {{a.n, a.my, a.mz},
          {std::max({std::abs(a.n), 1e-3 * sum_a, tiny}), std::max({std::abs(a.my), 1e-3 * sum_z, tiny}),
           std::max({std::abs(a.mz), 1e-3 * sum_y, tiny})}};
}

Vec3 step(const Vec3& x, double s, const Vec3& d) { return {x[0] + s * d[0], x[1] + s * d[1], x[2] + s * d[2]}; }

}  // namespace

// Fibre strain is eps0 + ky·z − kz·y. The resultants are N = Σσ·A, My = Σσ·A·z and Mz = −Σσ·A·y,
// and k is the matching tangent Σ Et·A·g·gᵀ.
Assembled assemble(std::span<const Fibre> fibres, const Vec3& plane) {
  Assembled out;
  for (const Fibre& f : fibres) {
    const Vec3 g{1.0, f.z, -f.y};
    const double eps = plane[0] + plane[1] * f.z - plane[2] * f.y;
    const double force = fibre_stress(f.law, eps) * f.area;
    const double stiffness = fibre_tangent(f.law, eps) * f.area;
    for (int r = 0; r < 3; ++r) {
      out.resultants[r] += force * g[r];
      for (int c = 0; c < 3; ++c) out.k[r][c] += stiffness * g[r] * g[c];
    }
  }
  return out;
}

SectionState solve_state(const ConcreteSection& section, std::span<const Rebar> rebars, const SectionAction& action) {
  // Validation runs first, so bad input is reported before the singular-tangent check.
  validate(section, rebars, action);
  const std::vector<Fibre> fibres = fibre_list(section, rebars);
  const std::optional<Lu3> k0 = lu3(sup_tangent_matrix(fibres));
  if (!k0) throw RcError(RcError::SingularTangent{});
  const ErrorMeasure err_of = error_measure(fibres, action);
  // The poll ticks once per assemble call, that is once per pass over the fibre list.
  brq_model::InterruptPoll poll = brq_model::InterruptPoll::per_units(fibres.size(), kFibresPerLook);
  const auto assembled = [&](const Vec3& plane) {
    poll.tick();
    return assemble(fibres, plane);
  };

  Vec3 x{};
  Assembled at = assembled(x);
  double err = err_of(at.resultants);
  int iterations = 0;
  // Written negated, so a NaN error keeps iterating until the cap throws.
  while (!(err <= kTolerance)) {
    if (iterations == kMaxIterations) throw RcError(RcError::NotConverged{kMaxIterations});
    const Vec3 r{action.n - at.resultants[0], action.my - at.resultants[1], action.mz - at.resultants[2]};
    const std::optional<Lu3> kt = lu3(at.k);
    // A singular current tangent falls back to the sup-tangent factorization computed above.
    const Vec3 d = lu_solve3(kt ? *kt : *k0, r);
    ++iterations;

    double best_s = 1.0, best_err = std::numeric_limits<double>::infinity();
    Assembled best_at;
    double s = 1.0;
    // All 40 step sizes are evaluated with no early exit. Trial 0 always seeds the best, so a NaN
    // at the full step still leaves a candidate.
    for (int trial = 0; trial < kLineSearchTrials; ++trial, s *= 0.5) {
      Assembled trial_at = assembled(step(x, s, d));
      const double e = err_of(trial_at.resultants);
      if (trial == 0 || e < best_err) {
        best_err = e;
        best_s = s;
        best_at = trial_at;
      }
    }
    // When no trial improved, a full step along the sup-tangent direction is taken instead and its
    // resultants are reassembled.
    if (best_err < err || best_err <= kTolerance) {
      x = step(x, best_s, d);
      at = best_at;
    } else {
      x = step(x, 1.0, lu_solve3(*k0, r));
      at = assembled(x);
    }
    err = err_of(at.resultants);
  }
  // Only a converged plane is returned; each failure path throws.
  return {x[0], x[1], x[2], true};
}

}  // namespace brq_rc::state
