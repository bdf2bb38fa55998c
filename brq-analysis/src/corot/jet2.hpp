// Second-order forward derivatives: a value with its gradient and Hessian over N inputs.
//
// The co-rotational element writes its natural deformations once, as plain formulas of the
// twelve nodal values; evaluating them on Jet2<12> gives the exact first and second derivatives
// (B and the geometric part of the tangent) with no hand-derived rotation algebra.
//
// The scalar T is a double, or a Pair holding the same quantity of two elements side by side:
// each lane then goes through exactly the operations of the double code.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <utility>

// Code built for another instruction set than the baseline's (one translation unit) names that
// set here, so that none of its inline functions is linked in place of a baseline one.
#ifndef BRQ_COROT_ISA
#define BRQ_COROT_ISA baseline
#endif

namespace brq_analysis::corot::detail {

using Pair = double __attribute__((vector_size(16)));

inline namespace BRQ_COROT_ISA {

template <class T>
inline constexpr bool kIsPair = std::is_same_v<T, Pair>;

template <class T>
[[gnu::always_inline]] inline T splat(double x) {
  if constexpr (kIsPair<T>) return Pair{x, x};
  else return x;
}

// f applied to each lane.
template <class T, class F>
[[gnu::always_inline]] inline T lanewise(T x, F&& f) {
  if constexpr (kIsPair<T>) return Pair{f(x[0]), f(x[1])};
  else return f(x);
}

template <class T>
[[gnu::always_inline]] inline double lane(T x, std::size_t i) {
  if constexpr (kIsPair<T>) return x[i];
  else return (void)i, x;
}

template <class T>
inline constexpr std::size_t kLanes = kIsPair<T> ? 2 : 1;

// Marks a jet whose every value is written next.
struct Unset {};

template <std::size_t N, class T = double>
struct Jet2 {
  static constexpr std::size_t kPacked = N * (N + 1) / 2;  // upper triangle, row by row
  using Scalar = T;
  T v;
  std::array<T, N> g;
  std::array<T, kPacked> h;

  Jet2() : v{}, g{}, h{} {}
  explicit Jet2(Unset) {}

  static Jet2 constant(T value) {
    Jet2 j;
    j.v = value;
    return j;
  }
  static Jet2 variable(T value, std::size_t i) {
    Jet2 j;
    j.v = value;
    j.g[i] = splat<T>(1.0);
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

// On doubles, two neighbouring entries computed at once: each lane is the scalar expression on
// its own entry, so every value is that of the scalar code.
template <std::size_t W, class T>
using Lanes = std::conditional_t<W == 1, T, Pair>;

template <std::size_t W, class T>
[[gnu::always_inline]] inline Lanes<W, T> load(const T* p) {
  if constexpr (W == 1) {
    return *p;
  } else {
    Pair v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
  }
}

template <std::size_t W, class T>
[[gnu::always_inline]] inline void store(T* p, Lanes<W, T> v) {
  if constexpr (W == 1) *p = v;
  else __builtin_memcpy(p, &v, sizeof v);
}

// Variables whose derivatives every operand holds side by side: any two neighbours pair.
struct AllVariables {
  static constexpr bool continues(std::size_t) { return true; }
};

// Steps of `count` entries, one or two wide: entry e and e + 1 pair when `pairs(e)`.
template <std::size_t Count, class Pairs>
constexpr std::size_t step_count(Pairs pairs) {
  std::size_t n = 0;
  for (std::size_t e = 0; e < Count; ++n) e += (e + 1 < Count && pairs(e)) ? 2 : 1;
  return n;
}
template <std::size_t Count, std::size_t Steps, class Pairs>
constexpr std::array<std::array<std::size_t, 2>, Steps> steps_of(Pairs pairs) {
  std::array<std::array<std::size_t, 2>, Steps> out{};
  std::size_t e = 0;
  for (std::size_t s = 0; s < Steps; ++s) {
    const std::size_t w = (e + 1 < Count && pairs(e)) ? 2 : 1;
    out[s] = {e, w};
    e += w;
  }
  return out;
}

// Gradient entries I, I + 1 pair when Cols continues at I; Hessian entries K, K + 1 when they lie
// in one row and Cols continues at K's column. Entries of Pair jets are one wide.
template <std::size_t N, class Cols, bool Widen>
struct StepPlan {
  static constexpr auto grad_pairs = [](std::size_t i) { return Widen && Cols::continues(i); };
  static constexpr auto hess_pairs = [](std::size_t k) {
    const auto rc = packed_row_col<N>(k);
    return Widen && rc[1] + 1 < N && Cols::continues(rc[1]);
  };
  static constexpr std::size_t kGradSteps = step_count<N>(grad_pairs);
  static constexpr std::size_t kHessSteps = step_count<N * (N + 1) / 2>(hess_pairs);
  static constexpr auto grad = steps_of<N, kGradSteps>(grad_pairs);
  static constexpr auto hess = steps_of<N * (N + 1) / 2, kHessSteps>(hess_pairs);
};

// r.v = fv(), r.g[I..] = fg(I, W), r.h[K..] = fh(K, W), the indices and widths W (1 or 2)
// passed as std::integral_constant; fg and fh give Lanes<W, T>, the entries from I or K on.
template <std::size_t N, class Cols = AllVariables, class T, class FV, class FG, class FH>
[[gnu::flatten]] inline void write_values(Jet2<N, T>& r, FV&& fv, FG&& fg, FH&& fh) {
  using Plan = StepPlan<N, Cols, !kIsPair<T>>;
  // Double jets are written into a local first: no store can then alias an operand, whose
  // values stay in registers. Pair jets have too many to keep there, and the copy costs more.
  T v;
  std::array<T, N> g;
  std::array<T, Jet2<N, T>::kPacked> h;
  T* rg = kIsPair<T> ? r.g.data() : g.data();
  T* rh = kIsPair<T> ? r.h.data() : h.data();
  v = fv();
  [&]<std::size_t... S>(std::index_sequence<S...>) {
    ((store<Plan::grad[S][1]>(rg + Plan::grad[S][0],
                              fg(std::integral_constant<std::size_t, Plan::grad[S][0]>{},
                                 std::integral_constant<std::size_t, Plan::grad[S][1]>{}))),
     ...);
  }(std::make_index_sequence<Plan::kGradSteps>{});
  [&]<std::size_t... S>(std::index_sequence<S...>) {
    ((store<Plan::hess[S][1]>(rh + Plan::hess[S][0],
                              fh(std::integral_constant<std::size_t, Plan::hess[S][0]>{},
                                 std::integral_constant<std::size_t, Plan::hess[S][1]>{}))),
     ...);
  }(std::make_index_sequence<Plan::kHessSteps>{});
  r.v = v;
  if constexpr (!kIsPair<T>) {
    r.g = g;
    r.h = h;
  }
}

template <std::size_t N, class T>
Jet2<N, T> operator+(Jet2<N, T> a, const Jet2<N, T>& b) {
  a.v += b.v;
  for (std::size_t i = 0; i < N; ++i) a.g[i] += b.g[i];
  for (std::size_t k = 0; k < Jet2<N, T>::kPacked; ++k) a.h[k] += b.h[k];
  return a;
}

template <std::size_t N, class T>
Jet2<N, T> operator-(Jet2<N, T> a, const Jet2<N, T>& b) {
  a.v -= b.v;
  for (std::size_t i = 0; i < N; ++i) a.g[i] -= b.g[i];
  for (std::size_t k = 0; k < Jet2<N, T>::kPacked; ++k) a.h[k] -= b.h[k];
  return a;
}

// A factor or a term: the jet's scalar, or a double spread over a Pair's lanes.
template <class S, class T>
concept ScalarOf = std::is_same_v<S, T> || std::is_same_v<S, double>;

template <std::size_t N, class T, ScalarOf<T> S>
void scale_by(Jet2<N, T>& a, S s) {
  a.v *= s;
  for (std::size_t i = 0; i < N; ++i) a.g[i] *= s;
  for (std::size_t k = 0; k < Jet2<N, T>::kPacked; ++k) a.h[k] *= s;
}

template <std::size_t N, class T, ScalarOf<T> S>
Jet2<N, T> operator*(Jet2<N, T> a, S s) {
  scale_by(a, s);
  return a;
}

template <std::size_t N, class T, ScalarOf<T> S>
Jet2<N, T> operator*(S s, const Jet2<N, T>& a) {
  return a * s;
}

template <std::size_t N, class T, ScalarOf<T> S>
Jet2<N, T> operator+(Jet2<N, T> a, S s) {
  a.v += s;
  return a;
}

// In place, without temporaries: a += b, a −= b, r = a·b (r distinct from a and b).
template <std::size_t N, class T>
void add_to(Jet2<N, T>& a, const Jet2<N, T>& b) {
  a.v += b.v;
  for (std::size_t i = 0; i < N; ++i) a.g[i] += b.g[i];
  for (std::size_t k = 0; k < Jet2<N, T>::kPacked; ++k) a.h[k] += b.h[k];
}

template <std::size_t N, class T>
void subtract_from(Jet2<N, T>& a, const Jet2<N, T>& b) {
  a.v -= b.v;
  for (std::size_t i = 0; i < N; ++i) a.g[i] -= b.g[i];
  for (std::size_t k = 0; k < Jet2<N, T>::kPacked; ++k) a.h[k] -= b.h[k];
}

// Gradient entries I.. and Hessian entries K.. of a·b, W of them.
template <std::size_t I, std::size_t W, std::size_t N, class T>
[[gnu::always_inline]] inline Lanes<W, T> product_g(const Jet2<N, T>& a, const Jet2<N, T>& b) {
  return a.v * load<W>(&b.g[I]) + b.v * load<W>(&a.g[I]);
}

template <std::size_t K, std::size_t W, std::size_t N, class T>
[[gnu::always_inline]] inline Lanes<W, T> product_h(const Jet2<N, T>& a, const Jet2<N, T>& b) {
  constexpr std::size_t i = packed_row_col<N>(K)[0], j = packed_row_col<N>(K)[1];
  return a.v * load<W>(&b.h[K]) + b.v * load<W>(&a.h[K]) + a.g[i] * load<W>(&b.g[j]) +
         load<W>(&a.g[j]) * b.g[i];
}

template <std::size_t N, class T>
void multiply_into(Jet2<N, T>& r, const Jet2<N, T>& a, const Jet2<N, T>& b) {
  write_values(
      r, [&] { return a.v * b.v; },
      [&](auto I, auto W) { return product_g<decltype(I)::value, decltype(W)::value>(a, b); },
      [&](auto K, auto W) { return product_h<decltype(K)::value, decltype(W)::value>(a, b); });
}

// r = a[0]·b[0] + a[1]·b[1] + a[2]·b[2], summed left to right; r distinct from a and b.
template <std::size_t N, class T>
void dot3_into(Jet2<N, T>& r, const std::array<Jet2<N, T>, 3>& a, const std::array<Jet2<N, T>, 3>& b) {
  write_values(
      r, [&] { return a[0].v * b[0].v + a[1].v * b[1].v + a[2].v * b[2].v; },
      [&](auto I, auto W) {
        constexpr std::size_t i = decltype(I)::value, w = decltype(W)::value;
        return product_g<i, w>(a[0], b[0]) + product_g<i, w>(a[1], b[1]) + product_g<i, w>(a[2], b[2]);
      },
      [&](auto K, auto W) {
        constexpr std::size_t k = decltype(K)::value, w = decltype(W)::value;
        return product_h<k, w>(a[0], b[0]) + product_h<k, w>(a[1], b[1]) + product_h<k, w>(a[2], b[2]);
      });
}

template <std::size_t N, class T>
Jet2<N, T> operator*(const Jet2<N, T>& a, const Jet2<N, T>& b) {
  Jet2<N, T> r{Unset{}};
  multiply_into(r, a, b);
  return r;
}

// f(a) from f, f' and f'' at a.v, into r (distinct from a).
template <std::size_t N, class T>
void chain_into(Jet2<N, T>& r, const Jet2<N, T>& a, T f, T df, T ddf) {
  write_values(
      r, [&] { return f; }, [&](auto I, auto W) { return df * load<decltype(W)::value>(&a.g[decltype(I)::value]); },
      [&](auto K, auto W) {
        constexpr std::size_t k = decltype(K)::value, w = decltype(W)::value;
        constexpr std::size_t i = packed_row_col<N>(k)[0], j = packed_row_col<N>(k)[1];
        return df * load<w>(&a.h[k]) + ddf * a.g[i] * load<w>(&a.g[j]);
      });
}

template <std::size_t N, class T>
Jet2<N, T> chain(const Jet2<N, T>& a, T f, T df, T ddf) {
  Jet2<N, T> r{Unset{}};
  chain_into(r, a, f, df, ddf);
  return r;
}

template <std::size_t N, class T>
void sqrt_into(Jet2<N, T>& r, const Jet2<N, T>& a) {
  const T s = lanewise(a.v, [](double x) { return std::sqrt(x); });
  chain_into(r, a, s, 0.5 / s, -0.25 / (s * a.v));
}

template <std::size_t N, class T>
void reciprocal_into(Jet2<N, T>& r, const Jet2<N, T>& a) {
  const T q = 1.0 / a.v;
  chain_into(r, a, q, -q * q, 2.0 * q * q * q);
}

template <std::size_t N, class T>
Jet2<N, T> sqrt(const Jet2<N, T>& a) {
  Jet2<N, T> r{Unset{}};
  sqrt_into(r, a);
  return r;
}

template <std::size_t N, class T>
Jet2<N, T> reciprocal(const Jet2<N, T>& a) {
  Jet2<N, T> r{Unset{}};
  reciprocal_into(r, a);
  return r;
}

template <std::size_t N, class T>
Jet2<N, T> operator/(const Jet2<N, T>& a, const Jet2<N, T>& b) {
  return a * reciprocal(b);
}

}  // namespace BRQ_COROT_ISA
}  // namespace brq_analysis::corot::detail
