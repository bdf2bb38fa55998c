// Rotation coefficients, the rotation matrix and the rotation-vector Jacobian.
#include <cmath>

#include "brq_analysis/corot/rotation.hpp"
#include "rotation_coeffs.hpp"

namespace brq_analysis::corot {
namespace detail {
namespace {

// Value, first and second derivative of a function of one variable.
struct T2 {
  // v is the value, d the first and dd the second derivative with respect to one shared variable,
  // so each operation below carries both derivatives forward by the chain and product rules.
  double v = 0.0, d = 0.0, dd = 0.0;
};
// The second derivative follows Leibniz: (ab)'' = a''b + 2a'b' + ab''.
T2 mul(T2 a, T2 b) { return {a.v * b.v, a.d * b.v + a.v * b.d, a.dd * b.v + 2.0 * a.d * b.d + a.v * b.dd}; }
T2 inv(T2 a) {
  const double r = 1.0 / a.v;
  // (1/a)' = −a'/a² and (1/a)'' = 2a'²/a³ − a''/a², so a.v must be nonzero.
  return {r, -r * r * a.d, 2.0 * r * r * r * a.d * a.d - r * r * a.dd};
}
T2 sub(T2 a, T2 b) { return {a.v - b.v, a.d - b.d, a.dd - b.dd}; }
// Chain rule for f(a): f, df and ddf are f, f' and f'' already evaluated at a.v.
T2 apply(T2 a, double f, double df, double ddf) { return {f, df * a.d, df * a.dd + ddf * a.d * a.d}; }
T2 sqrt_of(T2 a) {
  const double s = std::sqrt(a.v);
  // f' = 1/(2√x) and f'' = −1/(4x√x), so a.v = 0 divides by zero; a1_a2_of_t only reaches here at
  // t ≥ kSeriesBelowT or NaN.
  return apply(a, s, 0.5 / s, -0.25 / (s * a.v));
}

// Σ c_k t^k with its derivatives, Horner.
template <std::size_t K>
CoeffOfT poly(const double (&c)[K], double t) {
  CoeffOfT r;
  // dtt is updated before dt, and dt before v, because each step needs the previous lower terms.
  // For c = {a, b, e}: after k = 2, v = e; after k = 1, v = e·t + b and dt = e; after k = 0, v = a
  // + b·t + e·t², dt = 2e·t + b and dtt = 2e.
  for (std::size_t k = K; k-- > 0;) {
    r.dtt = r.dtt * t + 2.0 * r.dt;
    r.dt = r.dt * t + r.v;
    r.v = r.v * t + c[k];
  }
  return r;
}

// Each array holds the Taylor coefficients in t = θ² of the matching closed form in rot_coeffs,
// cut after five or six terms; kA1 is sin θ/θ = 1 − t/6 + t²/120 − …
constexpr double kA1[] = {1.0, -1.0 / 6.0, 1.0 / 120.0, -1.0 / 5040.0, 1.0 / 362880.0, -1.0 / 39916800.0};
constexpr double kA2[] = {0.5, -1.0 / 24.0, 1.0 / 720.0, -1.0 / 40320.0, 1.0 / 3628800.0, -1.0 / 479001600.0};
constexpr double kA3[] = {1.0 / 6.0, -1.0 / 120.0, 1.0 / 5040.0, -1.0 / 362880.0, 1.0 / 39916800.0,
                          -1.0 / 6227020800.0};
constexpr double kA4[] = {-1.0 / 12.0, 1.0 / 180.0, -1.0 / 6720.0, 1.0 / 453600.0, -1.0 / 47900160.0};
constexpr double kA5[] = {-1.0 / 60.0, 1.0 / 1260.0, -1.0 / 60480.0, 1.0 / 4989600.0, -1.0 / 622702080.0};

CoeffOfT of(T2 x) { return {x.v, x.d, x.dd}; }

}  // namespace

A1A2 a1_a2_of_t(double t) {
  if (t < kSeriesBelowT) return {poly(kA1, t), poly(kA2, t)};
  // Seeds t as the independent variable (dt/dt = 1, d²t/dt² = 0), so every derived value carries
  // derivatives in t.
  const T2 tt{t, 1.0, 0.0};
  const T2 th = sqrt_of(tt);
  const double s = std::sin(th.v), c = std::cos(th.v);  // once for both
  // One sin and cos pair gives both sin θ and cos θ with their derivatives through apply.
  const T2 sin_th = apply(th, s, c, -s), cos_th = apply(th, c, -s, -c);
  // a1 = sin θ/θ and a2 = (1 − cos θ)/t, each returned with its first and second derivatives in t.
  return {of(mul(sin_th, inv(th))), of(mul(sub(T2{1.0, 0.0, 0.0}, cos_th), inv(tt)))};
}

}  // namespace detail

std::array<double, 5> rot_coeffs(double theta) {
  // The closed forms divide by powers of θ that vanish at θ = 0, and the series avoid that; at θ =
  // 0 the result is {1, 1/2, 1/6, −1/12, −1/60}.
  if (theta < detail::kSeriesBelowTheta) {
    const double t = theta * theta;
    return {detail::poly(detail::kA1, t).v, detail::poly(detail::kA2, t).v, detail::poly(detail::kA3, t).v,
            detail::poly(detail::kA4, t).v, detail::poly(detail::kA5, t).v};
  }
  const double s = std::sin(theta), c = std::cos(theta);
  const double t2 = theta * theta, t3 = t2 * theta, t4 = t3 * theta, t5 = t4 * theta;
  // The fourth and fifth entries equal (da2/dθ)/θ and (da3/dθ)/θ, which d_jl_t_g uses as the
  // gradients of a2 and a3 along ψ.
  return {s / theta, (1.0 - c) / t2, (theta - s) / t3, s / t3 - 2.0 * (1.0 - c) / t4,
          (1.0 - c) / t4 - 3.0 * (theta - s) / t5};
}

namespace {
Mat3 from_coeffs(const Vec3& p, double b1, double b2) {
  const double t = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
  // I + b1·S + b2·S², S² = ψψᵀ − t·I.
  Mat3 m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[3 * i + j] = b2 * p[i] * p[j] + (i == j ? 1.0 - b2 * t : 0.0);
  // These six updates add b1·S, with S the cross-product matrix of p: S(0,1) = −p2, S(0,2) = p1,
  // S(1,2) = −p0, and their negatives below the diagonal.
  m[1] -= b1 * p[2];
  m[2] += b1 * p[1];
  m[3] += b1 * p[2];
  m[5] -= b1 * p[0];
  m[6] -= b1 * p[1];
  m[7] += b1 * p[0];
  return m;
}
}  // namespace

Mat3 rotation_of(const Vec3& psi) {
  const auto a = rot_coeffs(std::sqrt(psi[0] * psi[0] + psi[1] * psi[1] + psi[2] * psi[2]));
  // With a1 = sin θ/θ and a2 = (1 − cos θ)/θ² this is the Rodrigues rotation, and ψ = 0 gives the
  // identity.
  return from_coeffs(psi, a[0], a[1]);
}

Mat3 rotation_jacobian(const Vec3& psi) {
  const auto a = rot_coeffs(std::sqrt(psi[0] * psi[0] + psi[1] * psi[1] + psi[2] * psi[2]));
  // Same assembly with a2 and a3, giving I + a2·S + a3·S².
  return from_coeffs(psi, a[1], a[2]);
}

namespace {
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double angle_of(const Vec3& psi) { return std::sqrt(psi[0] * psi[0] + psi[1] * psi[1] + psi[2] * psi[2]); }
}  // namespace

Vec3 jacobian_transpose_times(const Vec3& psi, const Vec3& g) {
  const auto a = rot_coeffs(angle_of(psi));
  const Vec3 w = cross(psi, g), ww = cross(psi, w);
  // S is antisymmetric and S² symmetric, so the transpose of I + a2·S + a3·S² applied to g is g −
  // a2·(ψ×g) + a3·ψ×(ψ×g), and no matrix is formed.
  return {g[0] - a[1] * w[0] + a[2] * ww[0], g[1] - a[1] * w[1] + a[2] * ww[1], g[2] - a[1] * w[2] + a[2] * ww[2]};
}

Mat3 d_jl_t_g(const Vec3& psi, const Vec3& g) {
  // With w = ψ × g: ∂a2/∂ψ = a4·ψᵀ, ∂a3/∂ψ = a5·ψᵀ, ∂w/∂ψ = −skew(g),
  // ∂(ψ × w)/∂ψ = −skew(w) − skew(ψ)·skew(g) = (ψ·g)·I + ψ·gᵀ − 2·g·ψᵀ.
  const auto a = rot_coeffs(angle_of(psi));
  const Vec3 w = cross(psi, g), ww = cross(psi, w);
  const double pg = psi[0] * g[0] + psi[1] * g[1] + psi[2] * g[2];
  Mat3 d{};
  // Row-major entry (i, j) is the derivative of jacobian_transpose_times(ψ, g) component i with
  // respect to ψj, with g held fixed.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      d[3 * i + j] = (-a[3] * w[i] + a[4] * ww[i]) * psi[j] +
                     a[2] * ((i == j ? pg : 0.0) + psi[i] * g[j] - 2.0 * g[i] * psi[j]);
  // + a2·skew(g)
  d[1] -= a[1] * g[2];
  d[2] += a[1] * g[1];
  d[3] += a[1] * g[2];
  d[5] -= a[1] * g[0];
  d[6] -= a[1] * g[1];
  d[7] += a[1] * g[0];
  return d;
}

}  // namespace brq_analysis::corot
