// Jets on a few of the N variables, and their products with N-variable jets.
//
// A quantity that depends on M of the variables (Vars, increasing) is kept as a Jet2<M>. Its
// product with a Jet2<N> leaves out the terms of operator* that the narrow jet's zero derivatives
// make zero and sums the others in the same order, so every value equals that of a * widen(b),
// but that a zero may differ in sign, while both are finite. The kernels are unrolled over the
// packed Hessian at compile time: an entry costs only the terms it has.
#pragma once

#include <array>
#include <cstddef>

#include "jet2.hpp"

namespace brq_analysis::corot::detail {
inline namespace BRQ_COROT_ISA {

// Position of variable i among Vars, −1 when it is not one of them.
template <std::size_t M, std::array<std::size_t, M> Vars>
constexpr int narrow_slot(std::size_t i) {
  for (std::size_t l = 0; l < M; ++l)
    if (Vars[l] == i) return static_cast<int>(l);
  return -1;
}

// Variable j + 1 follows variable j among Vars, or neither is one of them: entries j and j + 1 of
// a narrow kernel have the same terms, read from neighbouring places.
template <std::size_t M, std::array<std::size_t, M> Vars>
struct NarrowVariables {
  static constexpr bool continues(std::size_t j) {
    const int a = narrow_slot<M, Vars>(j), b = narrow_slot<M, Vars>(j + 1);
    return a < 0 ? b < 0 : b == a + 1;
  }
};

// Gradient entries I.. of a·b, W of them, b on the variables Vars.
template <std::size_t I, std::size_t W, std::size_t M, std::array<std::size_t, M> Vars, std::size_t N, class T>
[[gnu::always_inline]] inline Lanes<W, T> narrow_product_g(const Jet2<N, T>& a, const Jet2<M, T>& b) {
  constexpr int l = narrow_slot<M, Vars>(I);
  if constexpr (l >= 0) return a.v * load<W>(&b.g[l]) + b.v * load<W>(&a.g[I]);
  else return b.v * load<W>(&a.g[I]);
}

// Hessian entries K.. of a·b, W of them, b on the variables Vars: operator*'s
// a.v·b.h + b.v·a.h + a.g[i]·b.g[j] + a.g[j]·b.g[i] without its zero terms.
template <std::size_t K, std::size_t W, std::size_t M, std::array<std::size_t, M> Vars, std::size_t N, class T>
[[gnu::always_inline]] inline Lanes<W, T> narrow_product_h(const Jet2<N, T>& a, const Jet2<M, T>& b) {
  constexpr std::size_t i = packed_row_col<N>(K)[0], j = packed_row_col<N>(K)[1];
  constexpr int li = narrow_slot<M, Vars>(i), lj = narrow_slot<M, Vars>(j);
  Lanes<W, T> t = b.v * load<W>(&a.h[K]);
  if constexpr (li >= 0 && lj >= 0)
    t = a.v * load<W>(&b.h[Jet2<M, T>::at(static_cast<std::size_t>(li), static_cast<std::size_t>(lj))]) + t;
  if constexpr (lj >= 0) t = t + a.g[i] * load<W>(&b.g[lj]);
  if constexpr (li >= 0) t = t + load<W>(&a.g[j]) * b.g[li];
  return t;
}

// The narrow jet b written into the N-variable layout; the other derivatives are zero.
template <std::size_t N, std::size_t M, std::array<std::size_t, M> Vars, class T>
Jet2<N, T> widen(const Jet2<M, T>& a) {
  Jet2<N, T> r{Unset{}};
  write_values<N, NarrowVariables<M, Vars>>(
      r, [&] { return a.v; },
      [&](auto I, auto W) {
        constexpr int l = narrow_slot<M, Vars>(decltype(I)::value);
        if constexpr (l >= 0) return load<decltype(W)::value>(&a.g[l]);
        else return Lanes<decltype(W)::value, T>{};
      },
      [&](auto K, auto W) {
        constexpr std::size_t i = packed_row_col<N>(decltype(K)::value)[0];
        constexpr std::size_t j = packed_row_col<N>(decltype(K)::value)[1];
        constexpr int li = narrow_slot<M, Vars>(i), lj = narrow_slot<M, Vars>(j);
        if constexpr (li >= 0 && lj >= 0)
          return load<decltype(W)::value>(&a.h[Jet2<M, T>::at(static_cast<std::size_t>(li), static_cast<std::size_t>(lj))]);
        else return Lanes<decltype(W)::value, T>{};
      });
  return r;
}

// r = a·b, r distinct from a.
template <std::size_t M, std::array<std::size_t, M> Vars, std::size_t N, class T>
void times_narrow_into(Jet2<N, T>& r, const Jet2<N, T>& a, const Jet2<M, T>& b) {
  write_values<N, NarrowVariables<M, Vars>>(
      r, [&] { return a.v * b.v; },
      [&](auto I, auto W) { return narrow_product_g<decltype(I)::value, decltype(W)::value, M, Vars>(a, b); },
      [&](auto K, auto W) { return narrow_product_h<decltype(K)::value, decltype(W)::value, M, Vars>(a, b); });
}

template <std::size_t M, std::array<std::size_t, M> Vars, std::size_t N, class T>
Jet2<N, T> times_narrow(const Jet2<N, T>& a, const Jet2<M, T>& b) {
  Jet2<N, T> r{Unset{}};
  times_narrow_into<M, Vars>(r, a, b);
  return r;
}

// r = a·b − c·d, b and d on the variables Vars, r distinct from a and c.
template <std::size_t M, std::array<std::size_t, M> Vars, std::size_t N, class T>
void narrow_products_difference_into(Jet2<N, T>& r, const Jet2<N, T>& a, const Jet2<M, T>& b, const Jet2<N, T>& c,
                                     const Jet2<M, T>& d) {
  write_values<N, NarrowVariables<M, Vars>>(
      r, [&] { return a.v * b.v - c.v * d.v; },
      [&](auto I, auto W) {
        constexpr std::size_t i = decltype(I)::value, w = decltype(W)::value;
        return narrow_product_g<i, w, M, Vars>(a, b) - narrow_product_g<i, w, M, Vars>(c, d);
      },
      [&](auto K, auto W) {
        constexpr std::size_t k = decltype(K)::value, w = decltype(W)::value;
        return narrow_product_h<k, w, M, Vars>(a, b) - narrow_product_h<k, w, M, Vars>(c, d);
      });
}

// Both column policies at once: neighbours pair only where each lets them.
template <class C1, class C2>
struct BothVariables {
  static constexpr bool continues(std::size_t j) { return C1::continues(j) && C2::continues(j); }
};

// a·b, b on the variables Vars, entry by entry (narrow_product_g and _h).
template <std::size_t M, std::array<std::size_t, M> Vars, std::size_t N, class T>
struct NarrowTimes {
  const Jet2<N, T>& a;
  const Jet2<M, T>& b;
  T value() const { return a.v * b.v; }
  template <std::size_t I, std::size_t W>
  Lanes<W, T> g() const {
    return narrow_product_g<I, W, M, Vars>(a, b);
  }
  template <std::size_t K, std::size_t W>
  Lanes<W, T> h() const {
    return narrow_product_h<K, W, M, Vars>(a, b);
  }
};

// a·b as an N-variable jet, a on the variables VA and b on VB (disjoint). An entry then has one
// term that is not structurally zero, operator*'s, and none on variables of neither: the entries
// equal those of a widened a times b but for the sign of a zero.
template <std::size_t N, std::size_t MA, std::array<std::size_t, MA> VA, std::size_t MB,
          std::array<std::size_t, MB> VB, class T>
struct DisjointTimes {
  const Jet2<MA, T>& a;
  const Jet2<MB, T>& b;
  T value() const { return a.v * b.v; }
  template <std::size_t I, std::size_t W>
  Lanes<W, T> g() const {
    constexpr int la = narrow_slot<MA, VA>(I), lb = narrow_slot<MB, VB>(I);
    if constexpr (la >= 0) return b.v * load<W>(&a.g[la]);
    else if constexpr (lb >= 0) return a.v * load<W>(&b.g[lb]);
    else return Lanes<W, T>{};
  }
  template <std::size_t K, std::size_t W>
  Lanes<W, T> h() const {
    constexpr std::size_t i = packed_row_col<N>(K)[0], j = packed_row_col<N>(K)[1];
    constexpr int ai = narrow_slot<MA, VA>(i), aj = narrow_slot<MA, VA>(j);
    constexpr int bi = narrow_slot<MB, VB>(i), bj = narrow_slot<MB, VB>(j);
    if constexpr (ai >= 0 && aj >= 0)
      return b.v * load<W>(&a.h[Jet2<MA, T>::at(static_cast<std::size_t>(ai), static_cast<std::size_t>(aj))]);
    else if constexpr (bi >= 0 && bj >= 0)
      return a.v * load<W>(&b.h[Jet2<MB, T>::at(static_cast<std::size_t>(bi), static_cast<std::size_t>(bj))]);
    else if constexpr (ai >= 0 && bj >= 0)
      return a.g[ai] * load<W>(&b.g[bj]);
    else if constexpr (bi >= 0 && aj >= 0)
      return load<W>(&a.g[aj]) * b.g[bi];
    else
      return Lanes<W, T>{};
  }
};

// r = p − q for two products p and q (NarrowTimes, DisjointTimes) whose entries Cols pairs.
template <class Cols, std::size_t N, class T, class P, class Q>
void products_difference_into(Jet2<N, T>& r, const P& p, const Q& q) {
  write_values<N, Cols>(
      r, [&] { return p.value() - q.value(); },
      [&](auto I, auto W) {
        constexpr std::size_t i = decltype(I)::value, w = decltype(W)::value;
        return p.template g<i, w>() - q.template g<i, w>();
      },
      [&](auto K, auto W) {
        constexpr std::size_t k = decltype(K)::value, w = decltype(W)::value;
        return p.template h<k, w>() - q.template h<k, w>();
      });
}

// r = (a·b − c·d)·0.5 for vectors of three given as their products' terms (left[n] = a[n]·b[n],
// right[n] = c[n]·d[n]), the dot products summed left to right.
template <class Cols, std::size_t N, class T, class L, class R>
void half_dots_difference_into(Jet2<N, T>& r, const std::array<L, 3>& left, const std::array<R, 3>& right) {
  // ((a0 + a1) + a2 − ((c0 + c1) + c2))·0.5 from the terms' values
  auto combine = [](auto lhs, auto rhs) {
    return ((lhs(0) + lhs(1)) + lhs(2) - ((rhs(0) + rhs(1)) + rhs(2))) * 0.5;
  };
  write_values<N, Cols>(
      r, [&] { return combine([&](int n) { return left[n].value(); }, [&](int n) { return right[n].value(); }); },
      [&](auto I, auto W) {
        constexpr std::size_t i = decltype(I)::value, w = decltype(W)::value;
        return combine([&](int n) { return left[n].template g<i, w>(); },
                       [&](int n) { return right[n].template g<i, w>(); });
      },
      [&](auto K, auto W) {
        constexpr std::size_t k = decltype(K)::value, w = decltype(W)::value;
        return combine([&](int n) { return left[n].template h<k, w>(); },
                       [&](int n) { return right[n].template h<k, w>(); });
      });
}

}  // namespace BRQ_COROT_ISA
}  // namespace brq_analysis::corot::detail
