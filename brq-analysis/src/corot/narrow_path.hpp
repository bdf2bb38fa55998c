// The co-rotational element's path for members without end offsets, on doubles or on Pair lanes
// (two elements side by side), and its end forces and tangent. Included by the translation units
// that compile it, each for its own instruction set (jet2.hpp).
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>

#include "brq_analysis/corot/corot_element.hpp"
#include "jet2.hpp"
#include "jet2_narrow.hpp"
#include "rotation_coeffs.hpp"

namespace brq_analysis::corot::detail {

// What the narrow path reads of two elements, side by side.
struct PairedElements {
  std::array<Pair, 3> chord0;
  Pair l0;
  std::array<Pair, 9> r0;
  bool in_member_axes = false;  // both elements alike
  std::array<Pair, 49> k_nat;
};

inline namespace BRQ_COROT_ISA {

// S: double, or Pair for two elements evaluated side by side.
template <class S>
struct NaturalOf {
  using Jet = Jet2<12, S>;
  static constexpr Unset kUnset{};
  std::array<Jet, 7> dn{Jet{kUnset}, Jet{kUnset}, Jet{kUnset}, Jet{kUnset}, Jet{kUnset}, Jet{kUnset}, Jet{kUnset}};  // all written
  S chord_travel{};  // Σ_i |e1_i|·(|Δa_i| + |Δb_i|), Δ the member end displacements
};
using Natural = NaturalOf<double>;

template <class T>
std::array<T, 3> cross(const std::array<T, 3>& a, const std::array<T, 3>& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
template <class T>
T dot(const std::array<T, 3>& a, const std::array<T, 3>& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
template <class T>
std::array<T, 3> scale(const std::array<T, 3>& a, const T& s) {
  return {a[0] * s, a[1] * s, a[2] * s};
}
// R·v for a constant v.
template <class T, class S>
std::array<T, 3> rotate(const std::array<T, 9>& r, const std::array<S, 3>& v) {
  std::array<T, 3> out;
  for (int i = 0; i < 3; ++i) out[i] = r[3 * i] * v[0] + r[3 * i + 1] * v[1] + r[3 * i + 2] * v[2];
  return out;
}

// a1 and a2 with their derivatives in t at t, lane by lane.
template <class S>
struct CoefficientsOfT {
  S a1, a1_dt, a1_dtt, a2, a2_dt, a2_dtt;
};

template <class S>
CoefficientsOfT<S> coefficients_of_t(S t) {
  CoefficientsOfT<S> c;
  for (std::size_t l = 0; l < kLanes<S>; ++l) {
    const A1A2 k = a1_a2_of_t(lane(t, l));
    if constexpr (kIsPair<S>) {
      c.a1[l] = k.a1.v, c.a1_dt[l] = k.a1.dt, c.a1_dtt[l] = k.a1.dtt;
      c.a2[l] = k.a2.v, c.a2_dt[l] = k.a2.dt, c.a2_dtt[l] = k.a2.dtt;
    } else {
      c = {k.a1.v, k.a1.dt, k.a1.dtt, k.a2.v, k.a2.dt, k.a2.dtt};
    }
  }
  return c;
}

// R(ψ) = I + a1·S + a2·(ψψᵀ − t·I), with a1 and a2 taken as functions of t = ψ·ψ.
template <class T>
std::array<T, 9> rotation_jets(const std::array<T, 3>& psi) {
  using S = typename T::Scalar;
  const T t = dot(psi, psi);
  const CoefficientsOfT<S> coeffs = coefficients_of_t(t.v);
  const T a1 = chain(t, coeffs.a1, coeffs.a1_dt, coeffs.a1_dtt);
  const T a2 = chain(t, coeffs.a2, coeffs.a2_dt, coeffs.a2_dtt);
  const T diag = T::constant(splat<S>(1.0)) - a2 * t;
  std::array<T, 9> r;
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) {
      r[3 * i + j] = a2 * (psi[i] * psi[j]);
      if (i == j) r[3 * i + j] = r[3 * i + j] + diag;
      else r[3 * j + i] = r[3 * i + j];
    }
  const std::array<T, 3> s{a1 * psi[0], a1 * psi[1], a1 * psi[2]};
  r[1] = r[1] - s[2];
  r[2] = r[2] + s[1];
  r[3] = r[3] + s[2];
  r[5] = r[5] - s[0];
  r[6] = r[6] - s[1];
  r[7] = r[7] + s[0];
  return r;
}

inline double norm3(double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); }

// Larger of two values, ignoring NaN.
inline double max_ignoring_nan(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return a > b ? a : b;
}

template <class S>
using J3Of = Jet2<3, S>;
template <class S>
using J6Of = Jet2<6, S>;

// Positions of narrower jets' variables among the twelve, or among six.
constexpr std::array<std::size_t, 6> kTranslationVars{0, 1, 2, 6, 7, 8};
constexpr std::array<std::size_t, 6> kRotationVars{3, 4, 5, 9, 10, 11};
constexpr std::array<std::size_t, 3> kRotationVarsA{3, 4, 5};
constexpr std::array<std::size_t, 3> kRotationVarsB{9, 10, 11};
constexpr std::array<std::size_t, 3> kFirstOfSix{0, 1, 2};
constexpr std::array<std::size_t, 3> kSecondOfSix{3, 4, 5};

template <class S>
std::array<Jet2<12, S>, 3> unset_vec() {
  using Jet = Jet2<12, S>;
  return {Jet{Unset{}}, Jet{Unset{}}, Jet{Unset{}}};
}

// out = a × b for a b on the variables Vars.
template <std::size_t M, std::array<std::size_t, M> Vars, class S>
void cross_narrow_into(std::array<Jet2<12, S>, 3>& out, const std::array<Jet2<12, S>, 3>& a,
                       const std::array<Jet2<M, S>, 3>& b) {
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    narrow_products_difference_into<M, Vars>(out[i], a[i1], b[i2], a[i2], b[i1]);
  }
}

// The local deformational rotation s at one end into s[0..2], from v, the end's rotation R(ψ) (on
// the variables Vars) times each initial axis, and the frame e1 (on the translations), e2, e3.
template <std::array<std::size_t, 3> Vars, class S>
void end_rotation_into(Jet2<12, S>* s, const std::array<std::array<J3Of<S>, 3>, 3>& v,
                       const std::array<J6Of<S>, 3>& e1, const std::array<Jet2<12, S>, 3>& e2,
                       const std::array<Jet2<12, S>, 3>& e3) {
  using Cols = BothVariables<NarrowVariables<6, kTranslationVars>, NarrowVariables<3, Vars>>;
  using Along1 = DisjointTimes<12, 6, kTranslationVars, 3, Vars, S>;
  using Along = NarrowTimes<3, Vars, 12, S>;
  // The three terms of e·v_j.
  auto along1 = [&](const std::array<J3Of<S>, 3>& vj) {
    return std::array<Along1, 3>{Along1{e1[0], vj[0]}, Along1{e1[1], vj[1]}, Along1{e1[2], vj[2]}};
  };
  auto along = [&](const std::array<Jet2<12, S>, 3>& e, const std::array<J3Of<S>, 3>& vj) {
    return std::array<Along, 3>{Along{e[0], vj[0]}, Along{e[1], vj[1]}, Along{e[2], vj[2]}};
  };
  // s_c = (e_i·v_j − e_j·v_i)/2 for (i, j) = (3, 2), (1, 3), (2, 1), the axes counted from 1
  half_dots_difference_into<Cols>(s[0], along(e3, v[1]), along(e2, v[2]));
  half_dots_difference_into<Cols>(s[1], along1(v[2]), along(e3, v[0]));
  half_dots_difference_into<Cols>(s[2], along(e2, v[0]), along1(v[1]));
}

// R times each initial axis: in the member's axes, where those are the unit vectors, R's columns.
template <bool InMemberAxes, class S, class E>
std::array<std::array<J3Of<S>, 3>, 3> turned_axes(const std::array<J3Of<S>, 9>& r, const E& el) {
  if constexpr (InMemberAxes) {
    auto column = [&](int j) { return std::array<J3Of<S>, 3>{r[j], r[3 + j], r[6 + j]}; };
    return {column(0), column(1), column(2)};
  }
  auto axis = [&](int j) { return rotate(r, std::array<S, 3>{el.r0[3 * j], el.r0[3 * j + 1], el.r0[3 * j + 2]}); };
  return {axis(0), axis(1), axis(2)};
}

// Component i, in the member's axes, of the 3-vector of d from position `at`: a jet on the three
// variables from `first` on, whose derivatives are row i of r0.
template <std::size_t N, class S, class E>
Jet2<N, S> member_component(const E& el, std::size_t i, const std::array<S, 12>& d, std::size_t at, std::size_t first) {
  Jet2<N, S> j;
  j.v = el.r0[3 * i] * d[at] + el.r0[3 * i + 1] * d[at + 1] + el.r0[3 * i + 2] * d[at + 2];
  for (std::size_t k = 0; k < 3; ++k) j.g[first + k] = el.r0[3 * i + k];
  return j;
}

// The member's chord at rest in the axes the element is evaluated in.
template <bool InMemberAxes, class S, class E>
std::array<S, 3> chord_at_rest(const E& el) {
  if constexpr (InMemberAxes) return {el.l0, S{}, S{}};
  else return {el.chord0[0], el.chord0[1], el.chord0[2]};
}

// Some lane of x below the same lane of limit.
template <class S>
bool any_lane_below(S x, S limit) {
  for (std::size_t l = 0; l < kLanes<S>; ++l)
    if (lane(x, l) < lane(limit, l)) return true;
  return false;
}

// Without end offsets the chord moves with the translations alone and each end's rotation with
// its own rotation vector: the jets are taken on those variables and widened where they meet.
// Every value is that of natural_deformations_general while the state is finite (a zero may
// differ in sign, which no sum from 0.0 in evaluate() can show). On Pair lanes an invalid state
// of either element only returns some CorotInvalid: the caller evaluates both again alone.
template <bool InMemberAxes, class S, class E>
std::optional<CorotInvalid> natural_without_offsets_in(const E& el, const std::array<S, 12>& d, NaturalOf<S>& out) {
  using Kind = CorotInvalid::Kind;
  using J3 = J3Of<S>;
  using J6 = J6Of<S>;
  using Jet = Jet2<12, S>;
  using JVec3 = std::array<J3, 3>;
  using JVec6 = std::array<J6, 3>;
  using JVecW = std::array<Jet, 3>;
  JVec3 psi_a, psi_b;
  for (std::size_t i = 0; i < 3; ++i) {
    if constexpr (InMemberAxes) {
      psi_a[i] = member_component<3>(el, i, d, 3, 0);
      psi_b[i] = member_component<3>(el, i, d, 9, 0);
    } else {
      psi_a[i] = J3::variable(d[3 + i], i);
      psi_b[i] = J3::variable(d[9 + i], i);
    }
  }
  const std::array<J3, 9> ra = rotation_jets(psi_a), rb = rotation_jets(psi_b);

  JVec6 dd, c;  // on the translations
  std::array<S, 3> move_a, move_b;  // the end translations, in the axes evaluated in
  const std::array<S, 3> dx = chord_at_rest<InMemberAxes, S>(el);
  for (std::size_t i = 0; i < 3; ++i) {
    if constexpr (InMemberAxes) {
      const J6 ta = member_component<6>(el, i, d, 0, 0), tb = member_component<6>(el, i, d, 6, 3);
      dd[i] = tb - ta;
      move_a[i] = ta.v, move_b[i] = tb.v;
    } else {
      dd[i] = J6::variable(d[6 + i], 3 + i) - J6::variable(d[i], i);
      move_a[i] = d[i], move_b[i] = d[6 + i];
    }
    c[i] = dd[i] + dx[i];
  }
  J6 ln{Unset{}}, t6{Unset{}};
  dot3_into(t6, c, c);
  sqrt_into(ln, t6);
  if (any_lane_below(ln.v, 1e-6 * el.l0)) {
    if constexpr (kIsPair<S>) return CorotInvalid{};
    else return CorotInvalid{Kind::ChordCollapse, ln.v / el.l0};
  }
  const JVec6 e1 = scale(c, reciprocal(ln));

  const std::array<JVec3, 3> va = turned_axes<InMemberAxes>(ra, el), vb = turned_axes<InMemberAxes>(rb, el);
  const JVec3 &ya = va[1], &yb = vb[1];
  JVec6 p;  // on the rotation vectors
  for (int i = 0; i < 3; ++i)
    p[i] = (widen<6, 3, kFirstOfSix>(ya[i]) + widen<6, 3, kSecondOfSix>(yb[i])) * 0.5;
  Jet t1{Unset{}}, t2{Unset{}};
  JVecW w = unset_vec<S>(), e3 = unset_vec<S>(), e2 = unset_vec<S>();
  using E1TimesP = DisjointTimes<12, 6, kTranslationVars, 6, kRotationVars, S>;
  for (std::size_t i = 0; i < 3; ++i) {  // w = e1 × p
    const std::size_t i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    products_difference_into<NarrowVariables<6, kTranslationVars>>(w[i], E1TimesP{e1[i1], p[i2]},
                                                                   E1TimesP{e1[i2], p[i1]});
  }
  dot3_into(t2, w, w);
  sqrt_into(t1, t2);  // |w|
  if (any_lane_below(t1.v, splat<S>(1e-6))) {
    if constexpr (kIsPair<S>) return CorotInvalid{};
    else return CorotInvalid{Kind::AuxiliaryParallel, t1.v};
  }
  reciprocal_into(t2, t1);
  for (int i = 0; i < 3; ++i) multiply_into(e3[i], w[i], t2);
  cross_narrow_into<6, kTranslationVars>(e2, e3, e1);

  auto& dn = out.dn;
  const auto abs = [](S x) { return lanewise(x, [](double v) { return std::fabs(v); }); };
  out.chord_travel = S{};
  for (int i = 0; i < 3; ++i) out.chord_travel += abs(e1[i].v) * (abs(move_a[i]) + abs(move_b[i]));
  end_rotation_into<kRotationVarsA>(&dn[1], va, e1, e2, e3);
  end_rotation_into<kRotationVarsB>(&dn[4], vb, e1, e2, e3);
  for (std::size_t l = 0; l < kLanes<S>; ++l) {
    double s_max = std::numeric_limits<double>::quiet_NaN();
    for (int end = 0; end < 2; ++end) {
      const Jet* s = &dn[1 + 3 * end];
      s_max = max_ignoring_nan(s_max, norm3(lane(s[0].v, l), lane(s[1].v, l), lane(s[2].v, l)));
    }
    if (s_max > kLocalRotationGuard) return CorotInvalid{Kind::LocalRotationGuard, s_max};
  }

  JVec6 sum;
  for (int i = 0; i < 3; ++i) sum[i] = c[i] + dx[i];
  dot3_into(t6, dd, sum);
  dn[0] = widen<12, 6, kTranslationVars>(t6 / (ln + el.l0));
  return std::nullopt;
}

template <class S, class E>
std::optional<CorotInvalid> natural_without_offsets(const E& el, const std::array<S, 12>& d, NaturalOf<S>& out) {
  if (el.in_member_axes) return natural_without_offsets_in<true>(el, d, out);
  return natural_without_offsets_in<false>(el, d, out);
}

// The evaluations a lane writes to: one, or two for Pair lanes.
template <class S>
using Outputs = std::array<CorotElementEval*, kLanes<S>>;

template <class S, class Field>
[[gnu::always_inline]] inline void put(const Outputs<S>& outs, Field CorotElementEval::*field, std::size_t i, S v) {
  for (std::size_t l = 0; l < kLanes<S>; ++l) (outs[l]->*field)[i] = lane(v, l);
}

// End forces, their derivative and the measures of rounding from the natural deformations; the
// rotation rounding and a bed are the caller's.
template <class S, class E>
void forces_and_tangent(const E& el, const NaturalOf<S>& nat, const Outputs<S>& outs) {
  const auto& dn = nat.dn;
  // Sums start from 0.0 + first term rather than a zeroed array (same bits, no block zeroing
  // that the next loads would wait for).
  std::array<S, 7> q;
  for (int m = 0; m < 7; ++m) {
    q[m] = 0.0 + el.k_nat[7 * m] * dn[0].v;
    for (int n = 1; n < 7; ++n) q[m] += el.k_nat[7 * m + n] * dn[n].v;
  }

  for (std::size_t m = 0; m < 7; ++m) put(outs, &CorotElementEval::deformations, m, dn[m].v);
  const S axial_rounding = lanewise(el.k_nat[0], [](double k) { return std::fabs(k); }) * nat.chord_travel;
  for (std::size_t l = 0; l < kLanes<S>; ++l) outs[l]->axial_rounding = lane(axial_rounding, l);
  for (std::size_t i = 0; i < 12; ++i) {
    S f = 0.0 + q[0] * dn[0].g[i];
    for (int m = 1; m < 7; ++m) f += q[m] * dn[m].g[i];
    put(outs, &CorotElementEval::f_global, i, f);
  }

  // Bᵀ·K_nat·B + Σ q_m·∂²d_n[m]/∂d², each entry summed over m in turn, a row at a time.
  // The terms of zero stiffness are left out; Pair lanes share which ones those are.
  std::array<S, 7 * 12> kb;  // K_nat·B
  for (int m = 0; m < 7; ++m) {
    S* kbm = kb.data() + 12 * m;
    bool first = true;
    for (int n = 0; n < 7; ++n) {
      const S k = el.k_nat[7 * m + n];
      if (lane(k, 0) == 0.0) continue;
      for (std::size_t j = 0; j < 12; ++j) kbm[j] = (first ? S{} : kbm[j]) + k * dn[n].g[j];
      first = false;
    }
    if (first)
      for (std::size_t j = 0; j < 12; ++j) kbm[j] = S{};
  }
  for (std::size_t i = 0; i < 12; ++i) {
    std::array<S, 7> gi;
    for (int m = 0; m < 7; ++m) gi[m] = dn[m].g[i];
    const std::size_t row = Jet2<12, S>::at(i, i) - i;  // h[row + j] is entry (i, j)
    for (std::size_t j = i; j < 12; ++j) {
      S sum = S{} + (gi[0] * kb[j] + q[0] * dn[0].h[row + j]);
      for (int m = 1; m < 7; ++m) sum = sum + (gi[m] * kb[12 * m + j] + q[m] * dn[m].h[row + j]);
      put(outs, &CorotElementEval::k_global, 12 * i + j, sum);
      put(outs, &CorotElementEval::k_global, 12 * j + i, sum);
    }
  }

  const S n_ax = q[0], l0 = el.l0;
  const S mz = q[3] + q[6], my = q[2] + q[5];
  const std::array<S, 12> f_local{-n_ax, mz / l0, -my / l0, q[1], q[2], q[3], n_ax, -mz / l0, my / l0, q[4], q[5], q[6]};
  for (std::size_t i = 0; i < 12; ++i) put(outs, &CorotElementEval::f_local, i, f_local[i]);
}

// Natural deformations, end forces and tangent of a member without offsets (two on Pair lanes,
// both evaluated in their member axes or both not), or the state's CorotInvalid (on Pair lanes, of
// either element). The rotation rounding and a bed are the caller's.
template <bool InMemberAxes, class S, class E>
std::optional<CorotInvalid> evaluate_without_offsets(const E& el, const std::array<S, 12>& d, const Outputs<S>& outs) {
  NaturalOf<S> nat;
  if (auto bad = natural_without_offsets_in<InMemberAxes>(el, d, nat)) return bad;
  forces_and_tangent<S>(el, nat, outs);
  return std::nullopt;
}

}  // namespace BRQ_COROT_ISA

PairedElements paired(const CorotElement& a, const CorotElement& b);

// evaluate_without_offsets on Pair lanes; false when either element's state is invalid. The
// second is compiled for AVX2 (the same operations, so the same bits), the first for any x86-64.
bool evaluate_lanes_baseline(const PairedElements& el, const std::array<Pair, 12>& d, CorotElementEval& a,
                             CorotElementEval& b);
bool evaluate_lanes_avx2(const PairedElements& el, const std::array<Pair, 12>& d, CorotElementEval& a,
                         CorotElementEval& b);
// The second where the processor runs it.
bool evaluate_lanes(const PairedElements& el, const std::array<Pair, 12>& d, CorotElementEval& a, CorotElementEval& b);
bool avx2_available();

}  // namespace brq_analysis::corot::detail
