// The damped two-unknown Newton iteration shared by the catenary solvers: the step is shortened
// to keep one unknown positive, then halved until the closure error drops.
#pragma once

#include "brq_cable/kernel.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace brq_cable::kernel::detail {

// Max that propagates NaN: a NaN closure error must read as "not closed", never as zero.
inline double nan_max(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<double>::quiet_NaN();
  return a > b ? a : b;
}

inline double closure_error(const CatenaryProjection& p, double dx, double dz) {
  return nan_max(std::abs(p.lx - dx), std::abs(p.lz - dz));
}

struct NewtonState {
  double u = 0.0;
  double v = 0.0;
  CatenaryProjection proj;
  std::uint32_t iters = 0;
};

enum class KeepPositive : std::uint8_t { First, Second };

// project(u, v) -> CatenaryProjection; step(proj, rx, rz) -> optional (du, dv), empty when the
// Jacobian is unusable. Converged means closure error <= tol_rel * scale.
template <typename Project, typename Step>
NewtonState damped_newton(const CatenaryOptions& opts, const char* solver, double dx, double dz,
                          double scale, double u, double v, KeepPositive keep, Project project,
                          Step step) {
  NewtonState st{u, v, project(u, v), 0};
  double err = closure_error(st.proj, dx, dz);
  const double tol = opts.tol_rel * scale;
  while (!(err <= tol)) {
    if (st.iters >= opts.max_iter) throw CableError::no_convergence(solver, st.iters);
    const std::optional<std::pair<double, double>> d =
        step(st.proj, st.proj.lx - dx, st.proj.lz - dz);
    if (!d) throw CableError::no_convergence(solver, st.iters);
    const auto [du, dv] = *d;
    const double pos = keep == KeepPositive::First ? st.u : st.v;
    const double dpos = keep == KeepPositive::First ? du : dv;
    double s = 1.0;
    while (!(pos + s * dpos > 0.0)) {
      s *= 0.5;
      if (s < 1e-300) throw CableError::no_convergence(solver, st.iters);
    }
    bool accepted = false;
    for (int halving = 0; halving <= 40; ++halving, s *= 0.5) {
      const double tu = st.u + s * du;
      const double tv = st.v + s * dv;
      const CatenaryProjection tp = project(tu, tv);
      const double terr = closure_error(tp, dx, dz);
      if (terr < err || terr <= tol) {
        st.u = tu;
        st.v = tv;
        st.proj = tp;
        err = terr;
        accepted = true;
        break;
      }
    }
    if (!accepted) {
      // Stalled at rounding level: accept a state closed to 1e-11 of the scale.
      if (err <= 1e-11 * scale) return st;
      throw CableError::no_convergence(solver, st.iters);
    }
    ++st.iters;
  }
  return st;
}

}  // namespace brq_cable::kernel::detail
