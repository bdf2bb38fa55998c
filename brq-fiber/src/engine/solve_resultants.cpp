// Full section equilibrium: Newton on (eps0, theta_z, theta_y) with the section tangent, a halving
// line search, and the sup-tangent matrix K0 where the tangent is singular or the search fails.
// A cold start takes its first direction from K0: at the zero plane the parabola-rectangle tangent
// is 0, so the tangent direction is a steel-only answer that throws the concrete into crushing.
#include <cfloat>
#include <cmath>

#include "brq_fiber/engine/section_engine.hpp"
#include "brq_fiber/linalg/stall_watch.hpp"
#include "engine_checks.hpp"

namespace brq_fiber::engine {

using Error = FiberEngineError;

namespace {

void check_section_options(const SectionSolveOptions& o) {
  const auto bad = [](const char* message) { return Error(Error::BadOptions{message}); };
  if (o.max_iterations == 0) throw bad("max_iterations must be >= 1");
  if (o.max_backtracks == 0) throw bad("max_backtracks must be >= 1");
  if (!std::isfinite(o.tol_rel) || o.tol_rel <= 0.0) throw bad("tol_rel must be finite and > 0");
  if (!std::isfinite(o.eps_ref) || o.eps_ref <= 0.0) throw bad("eps_ref must be finite and > 0");
}

linalg::Vector<3> out_of_balance(const Resultants& target, const Resultants& s) {
  return {target.n - s.n, target.mz - s.mz, target.my - s.my};
}

// The solution vector is in the unknown order (eps0, theta_z, theta_y).
StrainPlane stepped(const StrainPlane& p, const linalg::Vector<3>& d, double t) {
  return {p.eps0 + t * d[0], p.theta_y + t * d[2], p.theta_z + t * d[1]};
}

// A target beyond the section's capacity leaves the residual on a plateau (every fibre at its
// plateau stress, the resultants frozen): eight iterations that do not lower it by a thousandth
// end the solve as unreachable, with the iterations made, instead of running out the cap.
constexpr std::size_t kStallWindow = 8;
constexpr double kStallFall = 1e-3;

}  // namespace

ResidualScales residual_scales(Fibers fibers, Laws laws, const Resultants& target, double eps_ref) {
  double sum = 0.0, sum_y = 0.0, sum_z = 0.0;
  for (const Fiber& f : fibers) {
    const double v = ambient::tangent_sup(laws[f.law_index]) * f.area;
    sum += v;
    sum_y += std::abs(f.y) * v;
    sum_z += std::abs(f.z) * v;
  }
  return {std::fmax(std::fmax(std::abs(target.n), eps_ref * sum), DBL_MIN),
          std::fmax(std::fmax(std::abs(target.mz), eps_ref * sum_y), DBL_MIN),
          std::fmax(std::fmax(std::abs(target.my), eps_ref * sum_z), DBL_MIN)};
}

double scaled_residual(const Resultants& s, const Resultants& target, const ResidualScales& scales) {
  const double rn = std::abs(s.n - target.n) / scales.n;
  const double rmz = std::abs(s.mz - target.mz) / scales.mz;
  const double rmy = std::abs(s.my - target.my) / scales.my;
  if (std::isnan(rn) || std::isnan(rmz) || std::isnan(rmy)) return NAN;
  return std::fmax(0.0, std::fmax(rn, std::fmax(rmz, rmy)));
}

SectionSolution solve_resultants(Fibers fibers, Laws laws, const Resultants& target,
                                 const std::optional<StrainPlane>& warm_start, const SectionSolveOptions& options) {
  validate_fibers(fibers, laws);
  check_section_options(options);
  require_finite("targets", {target.n, target.mz, target.my});
  if (warm_start) require_finite("warm-start plane", {warm_start->eps0, warm_start->theta_y, warm_start->theta_z});

  const std::optional<linalg::LuFactors<3>> k0 = linalg::lu_pp(k0_matrix(fibers, laws));
  if (!k0) throw Error(Error::SingularK0{});
  const ResidualScales scales = residual_scales(fibers, laws, target, options.eps_ref);

  SectionSolution at{warm_start.value_or(StrainPlane{}), {}, {}, 0};
  const auto move_to = [&](const StrainPlane& plane, const TangentResultants& tr) {
    at.plane = plane;
    at.s = tr.s;
    at.k = tr.k;
    return scaled_residual(tr.s, target, scales);
  };
  double r = move_to(at.plane, tangent_resultants_raw(fibers, laws, at.plane));
  if (r <= options.tol_rel) return at;

  linalg::StallWatch stall(kStallWindow, kStallFall);
  for (;;) {
    if (at.iterations == options.max_iterations) {
      throw Error(Error::Unreachable{"section state determination", options.max_iterations});
    }
    const linalg::Vector<3> rhs = out_of_balance(target, at.s);
    const bool cold_first_step = !warm_start && at.iterations == 0;
    const std::optional<linalg::LuFactors<3>> kt =
        cold_first_step ? std::nullopt : linalg::lu_pp(at.k);
    const linalg::Vector<3> d = linalg::lu_solve(kt ? *kt : *k0, rhs);
    ++at.iterations;

    bool accepted = false;
    double t = 1.0;
    for (std::uint64_t trial = 0; trial < options.max_backtracks && !accepted; ++trial, t *= 0.5) {
      const StrainPlane plane = stepped(at.plane, d, t);
      const TangentResultants tr = tangent_resultants_raw(fibers, laws, plane);
      const double r_trial = scaled_residual(tr.s, target, scales);
      if (r_trial < r || r_trial <= options.tol_rel) {  // a NaN residual fails both
        r = move_to(plane, tr);
        accepted = true;
      }
    }
    if (!accepted) {
      // One unconditional modified-Newton step from the residual before the search; not counted.
      const StrainPlane plane = stepped(at.plane, linalg::lu_solve(*k0, rhs), 1.0);
      r = move_to(plane, tangent_resultants_raw(fibers, laws, plane));
    }
    if (r <= options.tol_rel) return at;
    if (stall.stalled(r)) throw Error(Error::Unreachable{"section state determination", at.iterations});
  }
}

}  // namespace brq_fiber::engine
