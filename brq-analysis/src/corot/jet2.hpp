// Second-order forward derivatives: a value with its gradient and Hessian over N inputs.
//
// The co-rotational element writes its natural deformations once, as plain formulas of the
// twelve nodal values; evaluating them on Jet2<12> gives the exact first and second derivatives
// (B and the geometric part of the tangent) with no hand-derived rotation algebra.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>

namespace brq_analysis::corot::detail {

// Marks a jet whose every value is written next.
struct Unset {};

template <std::size_t N>
struct Jet2 {
  static constexpr std::size_t kPacked = N * (N + 1) / 2;  // upper triangle, row by row
  double v;
  std::array<double, N> g;
  std::array<double, kPacked> h;

  Jet2() : v(0.0), g{}, h{} {}
  explicit Jet2(Unset) {}

  static Jet2 constant(double value) {
    Jet2 j;
    j.v = value;
    return j;
  }
  static Jet2 variable(double value, std::size_t i) {
    Jet2 j;
    j.v = value;
    j.g[i] = 1.0;
    return j;
  }
  // Packed position of (i, j), i ≤ j.
  static constexpr std::size_t at(std::size_t i, std::size_t j) { return i * N - i * (i - 1) / 2 + (j - i); }
};

template <std::size_t N>
Jet2<N> operator+(Jet2<N> a, const Jet2<N>& b) {
  a.v += b.v;
  for (std::size_t i = 0; i < N; ++i) a.g[i] += b.g[i];
  for (std::size_t k = 0; k < Jet2<N>::kPacked; ++k) a.h[k] += b.h[k];
  return a;
}

template <std::size_t N>
Jet2<N> operator-(Jet2<N> a, const Jet2<N>& b) {
  a.v -= b.v;
  for (std::size_t i = 0; i < N; ++i) a.g[i] -= b.g[i];
  for (std::size_t k = 0; k < Jet2<N>::kPacked; ++k) a.h[k] -= b.h[k];
  return a;
}

template <std::size_t N>
void scale_by(Jet2<N>& a, double s) {
  a.v *= s;
  for (std::size_t i = 0; i < N; ++i) a.g[i] *= s;
  for (std::size_t k = 0; k < Jet2<N>::kPacked; ++k) a.h[k] *= s;
}

template <std::size_t N>
Jet2<N> operator*(Jet2<N> a, double s) {
  scale_by(a, s);
  return a;
}

template <std::size_t N>
Jet2<N> operator*(double s, const Jet2<N>& a) {
  return a * s;
}

template <std::size_t N>
Jet2<N> operator+(Jet2<N> a, double s) {
  a.v += s;
  return a;
}

// In place, without temporaries: a += b, a −= b, r = a·b (r distinct from a and b).
template <std::size_t N>
void add_to(Jet2<N>& a, const Jet2<N>& b) {
  a.v += b.v;
  for (std::size_t i = 0; i < N; ++i) a.g[i] += b.g[i];
  for (std::size_t k = 0; k < Jet2<N>::kPacked; ++k) a.h[k] += b.h[k];
}

template <std::size_t N>
void subtract_from(Jet2<N>& a, const Jet2<N>& b) {
  a.v -= b.v;
  for (std::size_t i = 0; i < N; ++i) a.g[i] -= b.g[i];
  for (std::size_t k = 0; k < Jet2<N>::kPacked; ++k) a.h[k] -= b.h[k];
}

template <std::size_t N>
void multiply_into(Jet2<N>& r, const Jet2<N>& a, const Jet2<N>& b) {
  r.v = a.v * b.v;
  for (std::size_t i = 0; i < N; ++i) r.g[i] = a.v * b.g[i] + b.v * a.g[i];
  std::size_t k = 0;
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t j = i; j < N; ++j, ++k)
      r.h[k] = a.v * b.h[k] + b.v * a.h[k] + a.g[i] * b.g[j] + a.g[j] * b.g[i];
}

template <std::size_t N>
Jet2<N> operator*(const Jet2<N>& a, const Jet2<N>& b) {
  Jet2<N> r{Unset{}};
  multiply_into(r, a, b);
  return r;
}

// f(a) from f, f' and f'' at a.v, into r (distinct from a).
template <std::size_t N>
void chain_into(Jet2<N>& r, const Jet2<N>& a, double f, double df, double ddf) {
  r.v = f;
  for (std::size_t i = 0; i < N; ++i) r.g[i] = df * a.g[i];
  std::size_t k = 0;
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t j = i; j < N; ++j, ++k) r.h[k] = df * a.h[k] + ddf * a.g[i] * a.g[j];
}

template <std::size_t N>
Jet2<N> chain(const Jet2<N>& a, double f, double df, double ddf) {
  Jet2<N> r{Unset{}};
  chain_into(r, a, f, df, ddf);
  return r;
}

template <std::size_t N>
void sqrt_into(Jet2<N>& r, const Jet2<N>& a) {
  const double s = std::sqrt(a.v);
  chain_into(r, a, s, 0.5 / s, -0.25 / (s * a.v));
}

template <std::size_t N>
void reciprocal_into(Jet2<N>& r, const Jet2<N>& a) {
  const double q = 1.0 / a.v;
  chain_into(r, a, q, -q * q, 2.0 * q * q * q);
}

template <std::size_t N>
Jet2<N> sqrt(const Jet2<N>& a) {
  Jet2<N> r{Unset{}};
  sqrt_into(r, a);
  return r;
}

template <std::size_t N>
Jet2<N> reciprocal(const Jet2<N>& a) {
  Jet2<N> r{Unset{}};
  reciprocal_into(r, a);
  return r;
}

template <std::size_t N>
Jet2<N> operator/(const Jet2<N>& a, const Jet2<N>& b) {
  return a * reciprocal(b);
}

}  // namespace brq_analysis::corot::detail

namespace brq_analysis::corot::detail {

// A jet over M of the N variables (Vars, increasing) written into the N-variable layout; the
// other derivatives are zero.
template <std::size_t N, std::size_t M, std::array<std::size_t, M> Vars>
Jet2<N> widen(const Jet2<M>& a) {
  Jet2<N> r;
  r.v = a.v;
  for (std::size_t l = 0; l < M; ++l) r.g[Vars[l]] = a.g[l];
  for (std::size_t l1 = 0; l1 < M; ++l1)
    for (std::size_t l2 = l1; l2 < M; ++l2) r.h[Jet2<N>::at(Vars[l1], Vars[l2])] = a.h[Jet2<M>::at(l1, l2)];
  return r;
}

// a·b where b depends on the variables Vars alone: the terms of operator* that b's zero
// derivatives make zero are left out, the others are summed in the same order, so every value
// equals that of a * widen(b) (a zero may differ in sign) while a and b are finite. r is
// distinct from a.
template <std::size_t M, std::array<std::size_t, M> Vars, std::size_t N>
void times_narrow_into(Jet2<N>& r, const Jet2<N>& a, const Jet2<M>& b) {
  using W = Jet2<N>;
  r.v = a.v * b.v;
  for (std::size_t i = 0; i < N; ++i) r.g[i] = b.v * a.g[i];
  for (std::size_t l = 0; l < M; ++l) r.g[Vars[l]] = a.v * b.g[l] + r.g[Vars[l]];
  for (std::size_t k = 0; k < W::kPacked; ++k) r.h[k] = b.v * a.h[k];
  for (std::size_t l1 = 0; l1 < M; ++l1)
    for (std::size_t l2 = l1; l2 < M; ++l2) {
      double& h = r.h[W::at(Vars[l1], Vars[l2])];
      h = a.v * b.h[Jet2<M>::at(l1, l2)] + h;
    }
  for (std::size_t l = 0; l < M; ++l) {  // a.g[i]·b.g[j], column j of b's variables
    const std::size_t j = Vars[l];
    for (std::size_t i = 0; i <= j; ++i) r.h[W::at(i, j)] = r.h[W::at(i, j)] + a.g[i] * b.g[l];
  }
  for (std::size_t l = 0; l < M; ++l) {  // a.g[j]·b.g[i], row i of b's variables
    const std::size_t i = Vars[l];
    for (std::size_t j = i; j < N; ++j) r.h[W::at(i, j)] = r.h[W::at(i, j)] + a.g[j] * b.g[l];
  }
}

template <std::size_t M, std::array<std::size_t, M> Vars, std::size_t N>
Jet2<N> times_narrow(const Jet2<N>& a, const Jet2<M>& b) {
  Jet2<N> r{Unset{}};
  times_narrow_into<M, Vars>(r, a, b);
  return r;
}

}  // namespace brq_analysis::corot::detail
