// The catenary Newton solvers: end forces for a given unstrained length, and the unstrained
// length for a given horizontal tension.
#include "brq_cable/kernel.hpp"

#include "damped_newton.hpp"

#include <algorithm>
#include <cmath>

namespace brq_cable::kernel {

namespace {

// The name is the text that appears in the refusal message, so callers must pass it as the tests
// expect it.
void require_finite(double value, const char* name) {
  if (!std::isfinite(value)) throw CableError::non_finite(name);
}

// Beyond 5 % mean strain the linear-elastic cable model is not credible.
constexpr double kMaxStretch = 1.05;

}  // namespace

CableEndForces solve_catenary(const CatenaryOptions& opts, double dx, double dz, double l0,
                              double ea, double w) {
  // Every finiteness check comes before any sign check, and they run dx, dz, l0, ea, w: a NaN dx
  // is reported even when w is also NaN.
  require_finite(dx, "dx");
  require_finite(dz, "dz");
  require_finite(l0, "l0");
  require_finite(ea, "ea");
  require_finite(w, "w");
  // Inputs are finite here, so the negated comparisons just reject zero and negative values.
  if (!(ea > 0.0)) throw CableError::bad_ea(ea);
  if (!(l0 > 0.0)) throw CableError::bad_l0(l0);
  if (!(w >= 0.0)) throw CableError::bad_weight(w);

  const double c = std::hypot(dx, dz);
  const double scale = std::max(c, l0);
  if (dx <= 1e-12 * scale) throw CableError::vertical_chord(dx, scale);
  // The comparison includes equality: a chord of exactly 1.05*L0, such as 105 against 100, is
  // refused.
  if (c >= kMaxStretch * l0) throw CableError::overstretched(c, kMaxStretch * l0);
  // Without weight and with chord <= L0 the cable carries no tension and has no defined shape; a
  // weightless chord longer than L0 is a straight stretched cable and goes on.
  if (w == 0.0 && c <= l0) throw CableError::weightless_slack(c, l0);

  const auto [h0, v0] = initial_guess(dx, dz, l0, ea, w);
  const auto project = [&](double h, double v1) { return projection(h, v1, l0, ea, w); };
  // Solves J*d = -r by Cramer's rule with the symmetric Jacobian of (lx, lz) in (H, V1); a
  // non-finite or non-positive determinant ends the solve as non-convergence.
  const auto step = [](const CatenaryProjection& p, double rx, double rz)
      -> std::optional<std::pair<double, double>> {
    const double det = p.f_hh * p.f_vv - p.f_hv * p.f_hv;
    if (!std::isfinite(det) || !(det > 0.0)) return std::nullopt;
    return std::pair{-(p.f_vv * rx - p.f_hv * rz) / det, -(-p.f_hv * rx + p.f_hh * rz) / det};
  };
  // The unknowns are (H, V1), H is kept positive by step shortening, and closure is measured
  // against the chord-or-L0 scale.
  const detail::NewtonState st =
      detail::damped_newton(opts, "catenary-newton", dx, dz, scale, h0, v0,
                            detail::KeepPositive::First, project, step);
  return CableEndForces{st.u, st.v, l0, ea, w, dx, dz, st.iters, CableRegime::Exact,
                        st.proj.taut_series};
}

CableEndForces solve_catenary_l0(const CatenaryOptions& opts, double dx, double dz, double h,
                                 double ea, double w) {
  require_finite(dx, "dx");
  require_finite(dz, "dz");
  require_finite(h, "h");
  require_finite(ea, "ea");
  require_finite(w, "w");
  if (!(ea > 0.0)) throw CableError::bad_ea(ea);
  if (!(w >= 0.0)) throw CableError::bad_weight(w);
  // H must be positive before the starting guess divides by it; a bad H is reported with the
  // tension-control target text.
  if (!(h > 0.0)) throw CableError::bad_target(h);

  const double c = std::hypot(dx, dz);
  // L0 is still unknown, so the vertical-chord test uses the chord length alone as its scale.
  if (dx <= 1e-12 * c) throw CableError::vertical_chord(dx, c);

  // Start from the inextensible catenary through both anchors at this H, shortened elastically.
  const double k = dx * w / (2.0 * h);
  double length, t_mean, v1;
  // Below k = 1e-8 the sinh forms lose their digits, so the cable is taken straight: length c,
  // mean tension H*c/dx, V1 = H*dz/dx.
  if (k >= 1e-8) {
    const double a = dz * w / (2.0 * h * std::sinh(k));
    length = std::sinh(k) * (2.0 * h / w) * std::sqrt(a * a + 1.0);
    t_mean = h * std::sqrt(a * a + 1.0);
    v1 = h * std::sinh(std::asinh(a) - k);
  } else {
    length = c;
    t_mean = h * c / dx;
    v1 = dz * h / dx;
  }
  // Dividing by (1 + t_mean/EA) removes the elastic stretch at the mean tension from the
  // inextensible length.
  const double l0_start = length / (1.0 + t_mean / ea);
  // A NaN or non-positive start is refused before iterating, reporting 0 iterations.
  if (!std::isfinite(l0_start) || !(l0_start > 0.0) || !std::isfinite(v1)) {
    throw CableError::no_convergence("catenary-l0-newton", 0);
  }

  const auto project = [&](double v, double l0) { return projection(h, v, l0, ea, w); };
  const auto step = [](const CatenaryProjection& p, double rx, double rz)
      -> std::optional<std::pair<double, double>> {
    // Jacobian of (lx, lz) in (V1, L0) is [[f_hv, gx], [f_vv, gz]]; its determinant may take
    // either sign, so only zero or non-finite is refused.
    const double det = p.f_hv * p.gz - p.gx * p.f_vv;
    if (!std::isfinite(det) || det == 0.0) return std::nullopt;
    return std::pair{-(p.gz * rx - p.gx * rz) / det, -(-p.f_vv * rx + p.f_hv * rz) / det};
  };
  const detail::NewtonState st =
      detail::damped_newton(opts, "catenary-l0-newton", dx, dz, c, v1, l0_start,
                            detail::KeepPositive::Second, project, step);
  // L0 is only known after the solve, so the stretch limit is checked here; the negated form also
  // refuses a NaN L0. For H = EA = 1e6 over a level chord 100, L0 comes out near 50, and 100 >=
  // 52.5 is refused.
  if (!(c < kMaxStretch * st.v)) throw CableError::overstretched(c, kMaxStretch * st.v);
  return CableEndForces{h, st.u, st.v, ea, w, dx, dz, st.iters, CableRegime::Exact,
                        st.proj.taut_series};
}

}  // namespace brq_cable::kernel
