// Second-order forward derivatives: a value with its gradient and Hessian over N inputs.
//
// The co-rotational element writes its natural deformations once, as plain formulas of the
// twelve nodal values; evaluating them on Jet2<12> gives the exact first and second derivatives
// (B and the geometric part of the tangent) with no hand-derived rotation algebra.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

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

// Row and column of packed position k of an N-variable Hessian.
template <std::size_t N>
constexpr std::array<std::size_t, 2> packed_row_col(std::size_t k) {
  for (std::size_t i = 0; i < N; ++i) {
    if (k < N - i) return {i, i + k};
    k -= N - i;
  }
  return {N, N};
}

// r.v = fv(), r.g[I] = fg(I), r.h[K] = fh(K), the indices passed as std::integral_constant.
template <std::size_t N, class FV, class FG, class FH>
inline void write_values(Jet2<N>& r, FV&& fv, FG&& fg, FH&& fh) {
  double* __restrict rg = r.g.data();
  double* __restrict rh = r.h.data();
  r.v = fv();
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((rg[I] = fg(std::integral_constant<std::size_t, I>{})), ...);
  }(std::make_index_sequence<N>{});
  [&]<std::size_t... K>(std::index_sequence<K...>) {
    ((rh[K] = fh(std::integral_constant<std::size_t, K>{})), ...);
  }(std::make_index_sequence<Jet2<N>::kPacked>{});
}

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

// Gradient entry I and Hessian entry K of a·b.
template <std::size_t I, std::size_t N>
inline double product_g(const Jet2<N>& a, const Jet2<N>& b) {
  return a.v * b.g[I] + b.v * a.g[I];
}

template <std::size_t K, std::size_t N>
inline double product_h(const Jet2<N>& a, const Jet2<N>& b) {
  constexpr std::size_t i = packed_row_col<N>(K)[0], j = packed_row_col<N>(K)[1];
  return a.v * b.h[K] + b.v * a.h[K] + a.g[i] * b.g[j] + a.g[j] * b.g[i];
}

template <std::size_t N>
void multiply_into(Jet2<N>& r, const Jet2<N>& a, const Jet2<N>& b) {
  write_values(
      r, [&] { return a.v * b.v; }, [&](auto I) { return product_g<decltype(I)::value>(a, b); },
      [&](auto K) { return product_h<decltype(K)::value>(a, b); });
}

// r = a[0]·b[0] + a[1]·b[1] + a[2]·b[2], summed left to right; r distinct from a and b.
template <std::size_t N>
void dot3_into(Jet2<N>& r, const std::array<Jet2<N>, 3>& a, const std::array<Jet2<N>, 3>& b) {
  write_values(
      r, [&] { return a[0].v * b[0].v + a[1].v * b[1].v + a[2].v * b[2].v; },
      [&](auto I) {
        constexpr std::size_t i = decltype(I)::value;
        return product_g<i>(a[0], b[0]) + product_g<i>(a[1], b[1]) + product_g<i>(a[2], b[2]);
      },
      [&](auto K) {
        constexpr std::size_t k = decltype(K)::value;
        return product_h<k>(a[0], b[0]) + product_h<k>(a[1], b[1]) + product_h<k>(a[2], b[2]);
      });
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
  write_values(
      r, [&] { return f; }, [&](auto I) { return df * a.g[decltype(I)::value]; },
      [&](auto K) {
        constexpr std::size_t k = decltype(K)::value;
        constexpr std::size_t i = packed_row_col<N>(k)[0], j = packed_row_col<N>(k)[1];
        return df * a.h[k] + ddf * a.g[i] * a.g[j];
      });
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
