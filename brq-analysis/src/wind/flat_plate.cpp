// Flutter derivatives: tabulated, or Theodorsen's thin plate with the Bessel functions of orders
// 0 and 1 by the polynomial approximations of Abramowitz and Stegun 9.4.1 to 9.4.6.
#include <cmath>
#include <numbers>

#include "brq_analysis/wind/aero.hpp"
#include "table_interpolation.hpp"

namespace brq_analysis::wind {

namespace {

// Two over pi scales the log(k/2) term of the small-argument Y0 and Y1 below.
constexpr double kTwoOverPi = 0.6366197723675814;

// J0, J1, Y0 and Y1 at one argument, computed once so that F and G in flat_plate share them.
struct Bessel01 {
  double j0, j1, y0, y1;
};

// Horner evaluation of c[0] + c[1]·t + c[2]·t² + ...
template <std::size_t N>
double poly(const double (&c)[N], double t) {
  // Horner starts from the highest coefficient, and `i-- > 0` runs i from N−2 down to 0 without
  // unsigned wrap. For c = {1, 2, 3} and t = 2: s = 3, then 3·2 + 2 = 8, then 8·2 + 1 = 17, which
  // is 1 + 2·2 + 3·4.
  double s = c[N - 1];
  for (std::size_t i = N - 1; i-- > 0;) s = s * t + c[i];
  return s;
}

double j0_of(double x) {
  const double ax = std::fabs(x);
  // J0 is even, so only |x| is used. Below 3 it is a polynomial in (x/3)². From 3 up it is
  // amplitude·cos(phase)/√x, both in t = 3/x ≤ 1.
  if (ax < 3.0) {
    static constexpr double c[] = {1.0, -2.2499997, 1.2656208, -0.3163866, 0.0444479, -0.0039444, 0.0002100};
    return poly(c, (ax / 3.0) * (ax / 3.0));
  }
  static constexpr double f[] = {0.79788456, -0.00000077, -0.00552740, -0.00009512, 0.00137237, -0.00072805, 0.00014476};
  static constexpr double th[] = {0.0, -0.04166397, -0.00003954, 0.00262573, -0.00054125, -0.00029333, 0.00013558};
  const double t = 3.0 / ax;
  return poly(f, t) * std::cos(ax - 0.78539816 + poly(th, t)) / std::sqrt(ax);
}

double j1_of(double x) {
  const double ax = std::fabs(x);
  double j;
  if (ax < 3.0) {
    static constexpr double c[] = {0.5, -0.56249985, 0.21093573, -0.03954289, 0.00443319, -0.00031761, 0.00001109};
    j = ax * poly(c, (ax / 3.0) * (ax / 3.0));
  } else {
    static constexpr double f[] = {0.79788456, 0.00000156, 0.01659667, 0.00017105, -0.00249511, 0.00113653, -0.00020033};
    static constexpr double th[] = {0.0, 0.12499612, 0.00005650, -0.00637879, 0.00074348, 0.00079824, -0.00029166};
    const double t = 3.0 / ax;
    j = poly(f, t) * std::cos(ax - 2.35619449 + poly(th, t)) / std::sqrt(ax);
  }
  // J1 is odd, so the sign of x is restored after working on |x|.
  return x < 0.0 ? -j : j;
}

Bessel01 bessel01(double k) {
  Bessel01 b{j0_of(k), j1_of(k), 0.0, 0.0};
  // Y0 and Y1 take log(k/2) and 1/k, so k must be positive. flutter_totals only reaches eval with
  // a reduced frequency that is finite and > 0.
  if (k < 3.0) {
    const double t = (k / 3.0) * (k / 3.0);
    static constexpr double c0[] = {0.36746691, 0.60559366, -0.74350384, 0.25300117, -0.04261214, 0.00427916, -0.00024846};
    static constexpr double c1[] = {-0.6366198, 0.2212091, 2.1682709, -1.3164827, 0.3123951, -0.0400976, 0.0027873};
    // The small-argument Y terms reuse b.j0 and b.j1, so J must be filled in first, as the
    // initialiser does.
    b.y0 = kTwoOverPi * std::log(k / 2.0) * b.j0 + poly(c0, t);
    b.y1 = poly(c1, t) / k + kTwoOverPi * std::log(k / 2.0) * b.j1;
  } else {
    const double t = 3.0 / k;
    static constexpr double f0[] = {0.79788456, -0.00000077, -0.00552740, -0.00009512, 0.00137237, -0.00072805, 0.00014476};
    static constexpr double th0[] = {0.0, -0.04166397, -0.00003954, 0.00262573, -0.00054125, -0.00029333, 0.00013558};
    static constexpr double f1[] = {0.79788456, 0.00000156, 0.01659667, 0.00017105, -0.00249511, 0.00113653, -0.00020033};
    static constexpr double th1[] = {0.0, 0.12499612, 0.00005650, -0.00637879, 0.00074348, 0.00079824, -0.00029166};
    b.y0 = poly(f0, t) * std::sin(k - 0.78539816 + poly(th0, t)) / std::sqrt(k);
    b.y1 = poly(f1, t) * std::sin(k - 2.35619449 + poly(th1, t)) / std::sqrt(k);
  }
  return b;
}

std::array<double, 8> flat_plate(double K) {
  constexpr double pi = std::numbers::pi;
  // K is on the full chord. Halving gives the half-chord reduced frequency of the thin-plate
  // theory: K = 2 gives k = 1.
  const double k = K / 2.0;  // on the half-chord
  const Bessel01 b = bessel01(k);
  // Theodorsen's circulation function C(k) = F + iG.
  const double d = (b.j1 + b.y0) * (b.j1 + b.y0) + (b.j0 - b.y1) * (b.j0 - b.y1);
  const double F = (b.j1 * (b.j1 + b.y0) + b.y1 * (b.y1 - b.j0)) / d;
  const double G = -(b.j0 * b.j1 + b.y0 * b.y1) / d;
  const double k2 = k * k;
  // The order is H1, H2, H3, H4, A1, A2, A3, A4, as flutter_totals unpacks it. The 1/k² terms grow
  // without bound as k → 0, which is why a zero reduced frequency takes zero_frequency_stiffness
  // instead.
  return {-pi * F / k,
          pi * (1.0 + F) / (4.0 * k) + pi * G / (2.0 * k2),
          pi * F / (2.0 * k2) - pi * G / (4.0 * k),
          pi / 2.0 + pi * G / k,
          -pi * F / (4.0 * k),
          pi * (F - 1.0) / (16.0 * k) + pi * G / (8.0 * k2),
          pi * F / (8.0 * k2) + 0.04908738521234052 - pi * G / (16.0 * k),
          pi * G / (4.0 * k)};
}

}  // namespace

std::array<double, 8> AeroDerivatives::eval(const AeroDerivatives& derivs, double K) {
  // A Tabulated law interpolates its rows at K. Any other law falls through to the thin plate.
  if (const auto* table = std::get_if<Tabulated>(&derivs.law)) return interpolate_row(table->rows, K);
  return flat_plate(K);
}

std::array<double, 4> AeroDerivatives::zero_frequency_stiffness(const AeroDerivatives& derivs) {
  // All zeros for a table makes divergence_of report no divergence. The thin plate gives (H3, H4,
  // A3, A4) limits that flutter_totals scales by (U/(ω_ref·B))².
  if (std::holds_alternative<Tabulated>(derivs.law)) return {0.0, 0.0, 0.0, 0.0};
  constexpr double pi = std::numbers::pi;
  return {2.0 * pi, 0.0, pi / 2.0, 0.0};
}

}  // namespace brq_analysis::wind
