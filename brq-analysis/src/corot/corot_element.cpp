// The co-rotational element: natural deformations written once on second-order jets, forces and
// tangent read from their exact derivatives.
#include "brq_analysis/corot/corot_element.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "brq_elements/foundation.hpp"
#include "brq_elements/frame.hpp"
#include "brq_elements/releases.hpp"
#include "brq_elements/stiffness.hpp"
#include "brq_model/number_text.hpp"
#include "jet2.hpp"
#include "jet2_narrow.hpp"
#include "rotation_coeffs.hpp"

namespace brq_analysis::corot {

std::string CorotInvalid::message() const {
  switch (kind) {
    case Kind::ChordCollapse:
      return brq_model::fmt("deformed chord collapsed (ln/l0 = {})", brq_model::num_exp(value, 3));
    case Kind::AuxiliaryParallel:
      return brq_model::fmt("auxiliary vector parallel to the chord (|e1 x p| = {})",
                            brq_model::num_exp(value, 3));
    case Kind::LocalRotationGuard:
      return brq_model::fmt(
          "local deformational rotation |s| = {} exceeds the EICR small-local-rotation guard 0.7 "
          "(refine the mesh or add substeps)",
          brq_model::num_fixed(value, 3));
    case Kind::RotationChartLimit:
      return brq_model::fmt(
          "nodal rotation |theta| = {} rad reaches the v1 rotation-vector chart limit (pi); "
          "rotations beyond pi need a later NL-2.x lift",
          brq_model::num_fixed(value, 3));
  }
  return {};
}

namespace {

using detail::Pair;
using J = detail::Jet2<12>;
using JVec = std::array<J, 3>;
using JMat = std::array<J, 9>;

// S: double, or Pair for two elements evaluated side by side.
template <class S>
struct NaturalOf {
  using Jet = detail::Jet2<12, S>;
  static constexpr detail::Unset kUnset{};
  std::array<Jet, 7> dn{Jet{kUnset}, Jet{kUnset}, Jet{kUnset}, Jet{kUnset}, Jet{kUnset}, Jet{kUnset}, Jet{kUnset}};  // all written
  S chord_travel{};  // Σ_i |e1_i|·(|Δa_i| + |Δb_i|), Δ the member end displacements
};
using Natural = NaturalOf<double>;
using NaturalJets = std::array<J, 7>;

constexpr std::array<std::size_t, 7> kNaturalDofs{6, 3, 4, 5, 9, 10, 11};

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
  for (std::size_t l = 0; l < detail::kLanes<S>; ++l) {
    const detail::A1A2 k = detail::a1_a2_of_t(detail::lane(t, l));
    if constexpr (detail::kIsPair<S>) {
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
  const T a1 = detail::chain(t, coeffs.a1, coeffs.a1_dt, coeffs.a1_dtt);
  const T a2 = detail::chain(t, coeffs.a2, coeffs.a2_dt, coeffs.a2_dtt);
  const T diag = T::constant(detail::splat<S>(1.0)) - a2 * t;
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

double norm3(double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); }

// Larger of two values, ignoring NaN.
double max_ignoring_nan(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return a > b ? a : b;
}

// On all twelve variables: members with end offsets, and states with a non-finite value.
std::optional<CorotInvalid> natural_deformations_general(const CorotElement& el, const brq_elements::Vec12& d,
                                                         bool offsets, Natural& out) {
  using Kind = CorotInvalid::Kind;
  std::array<J, 12> x;
  for (std::size_t i = 0; i < 12; ++i) x[i] = J::variable(d[i], i);
  const JVec psi_a{x[3], x[4], x[5]}, psi_b{x[9], x[10], x[11]};
  const JMat ra = rotation_jets(psi_a), rb = rotation_jets(psi_b);

  JVec dpa{x[0], x[1], x[2]}, dpb{x[6], x[7], x[8]};
  if (offsets && el.eccentricity) {
    const std::array<double, 3> ea{el.eccentricity->origin.x, el.eccentricity->origin.y,
                                   el.eccentricity->origin.z};
    const std::array<double, 3> eb{el.eccentricity->extremity.x, el.eccentricity->extremity.y,
                                   el.eccentricity->extremity.z};
    const JVec rea = rotate(ra, ea), reb = rotate(rb, eb);
    for (int i = 0; i < 3; ++i) {
      dpa[i] = dpa[i] + (rea[i] + (-ea[i]));
      dpb[i] = dpb[i] + (reb[i] + (-eb[i]));
    }
  }
  JVec dd, c;
  std::array<double, 3> dx{};
  for (int i = 0; i < 3; ++i) {
    dx[i] = el.chord0[i];
    dd[i] = dpb[i] - dpa[i];
    c[i] = dd[i] + dx[i];
  }
  const J ln = detail::sqrt(dot(c, c));
  if (ln.v < 1e-6 * el.l0) return CorotInvalid{Kind::ChordCollapse, ln.v / el.l0};
  const JVec e1 = scale(c, detail::reciprocal(ln));

  const std::array<double, 3> y0{el.r0[3], el.r0[4], el.r0[5]};
  const JVec ya = rotate(ra, y0), yb = rotate(rb, y0);
  const JVec p{(ya[0] + yb[0]) * 0.5, (ya[1] + yb[1]) * 0.5, (ya[2] + yb[2]) * 0.5};
  const JVec w = cross(e1, p);
  const J nw = detail::sqrt(dot(w, w));
  if (nw.v < 1e-6) return CorotInvalid{Kind::AuxiliaryParallel, nw.v};
  const JVec e3 = scale(w, detail::reciprocal(nw));
  const JVec e2 = cross(e3, e1);
  const std::array<JVec, 3> e{e1, e2, e3};

  NaturalJets& dn = out.dn;
  out.chord_travel = 0.0;
  for (int i = 0; i < 3; ++i) out.chord_travel += std::fabs(e1[i].v) * (std::fabs(dpa[i].v) + std::fabs(dpb[i].v));
  double s_max = std::numeric_limits<double>::quiet_NaN();
  for (int end = 0; end < 2; ++end) {
    const JMat& r = end == 0 ? ra : rb;
    std::array<JVec, 3> v;  // R_k times each initial axis
    for (int j = 0; j < 3; ++j) v[j] = rotate(r, std::array<double, 3>{el.r0[3 * j], el.r0[3 * j + 1], el.r0[3 * j + 2]});
    auto q = [&](int i, int j) { return dot(e[i], v[j]); };
    const JVec s{(q(2, 1) - q(1, 2)) * 0.5, (q(0, 2) - q(2, 0)) * 0.5, (q(1, 0) - q(0, 1)) * 0.5};
    for (int i = 0; i < 3; ++i) dn[1 + 3 * end + i] = s[i];
    s_max = max_ignoring_nan(s_max, norm3(s[0].v, s[1].v, s[2].v));
  }
  if (s_max > kLocalRotationGuard) return CorotInvalid{Kind::LocalRotationGuard, s_max};

  JVec sum;
  for (int i = 0; i < 3; ++i) sum[i] = c[i] + dx[i];
  dn[0] = dot(dd, sum) / (ln + el.l0);
  return std::nullopt;
}

template <class S>
using J3Of = detail::Jet2<3, S>;
template <class S>
using J6Of = detail::Jet2<6, S>;

// Positions of narrower jets' variables among the twelve, or among six.
constexpr std::array<std::size_t, 6> kTranslationVars{0, 1, 2, 6, 7, 8};
constexpr std::array<std::size_t, 6> kRotationVars{3, 4, 5, 9, 10, 11};
constexpr std::array<std::size_t, 3> kRotationVarsA{3, 4, 5};
constexpr std::array<std::size_t, 3> kRotationVarsB{9, 10, 11};
constexpr std::array<std::size_t, 3> kFirstOfSix{0, 1, 2};
constexpr std::array<std::size_t, 3> kSecondOfSix{3, 4, 5};

template <class S>
std::array<detail::Jet2<12, S>, 3> unset_vec() {
  using Jet = detail::Jet2<12, S>;
  return {Jet{detail::Unset{}}, Jet{detail::Unset{}}, Jet{detail::Unset{}}};
}

// out = a × b for a b on the variables Vars.
template <std::size_t M, std::array<std::size_t, M> Vars, class S>
void cross_narrow_into(std::array<detail::Jet2<12, S>, 3>& out, const std::array<detail::Jet2<12, S>, 3>& a,
                       const std::array<detail::Jet2<M, S>, 3>& b) {
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    detail::narrow_products_difference_into<M, Vars>(out[i], a[i1], b[i2], a[i2], b[i1]);
  }
}

// The local deformational rotation s at one end into s[0..2], from v, the end's rotation R(ψ) (on
// the variables Vars) times each initial axis.
template <std::array<std::size_t, 3> Vars, class S>
void end_rotation_into(detail::Jet2<12, S>* s, const std::array<std::array<J3Of<S>, 3>, 3>& v,
                       const std::array<const std::array<detail::Jet2<12, S>, 3>*, 3>& e) {
  constexpr int kPairs[3][2] = {{2, 1}, {0, 2}, {1, 0}};  // s_c = (e_i·v_j − e_j·v_i)/2
  for (int c = 0; c < 3; ++c) {
    const int i = kPairs[c][0], j = kPairs[c][1];
    detail::half_dots_difference_into<3, Vars>(s[c], *e[i], v[j], *e[j], v[i]);
  }
}

// R times each initial axis.
template <class S, class E>
std::array<std::array<J3Of<S>, 3>, 3> turned_axes(const std::array<J3Of<S>, 9>& r, const E& el) {
  auto axis = [&](int j) { return rotate(r, std::array<S, 3>{el.r0[3 * j], el.r0[3 * j + 1], el.r0[3 * j + 2]}); };
  return {axis(0), axis(1), axis(2)};
}

// Some lane of x below the same lane of limit.
template <class S>
bool any_lane_below(S x, S limit) {
  for (std::size_t l = 0; l < detail::kLanes<S>; ++l)
    if (detail::lane(x, l) < detail::lane(limit, l)) return true;
  return false;
}

// Without end offsets the chord moves with the translations alone and each end's rotation with
// its own rotation vector: the jets are taken on those variables and widened where they meet.
// Every value is that of natural_deformations_general while the state is finite (a zero may
// differ in sign, which no sum from 0.0 in evaluate() can show). On Pair lanes an invalid state
// of either element only returns some CorotInvalid: the caller evaluates both again alone.
template <class S, class E>
std::optional<CorotInvalid> natural_without_offsets(const E& el, const std::array<S, 12>& d, NaturalOf<S>& out) {
  using Kind = CorotInvalid::Kind;
  using J3 = J3Of<S>;
  using J6 = J6Of<S>;
  using Jet = detail::Jet2<12, S>;
  using JVec3 = std::array<J3, 3>;
  using JVec6 = std::array<J6, 3>;
  using JVecW = std::array<Jet, 3>;
  JVec3 psi_a, psi_b;
  for (std::size_t i = 0; i < 3; ++i) {
    psi_a[i] = J3::variable(d[3 + i], i);
    psi_b[i] = J3::variable(d[9 + i], i);
  }
  const std::array<J3, 9> ra = rotation_jets(psi_a), rb = rotation_jets(psi_b);

  JVec6 dd, c;  // on the translations
  std::array<S, 3> dx{};
  for (std::size_t i = 0; i < 3; ++i) {
    dx[i] = el.chord0[i];
    dd[i] = J6::variable(d[6 + i], 3 + i) - J6::variable(d[i], i);
    c[i] = dd[i] + dx[i];
  }
  J6 ln{detail::Unset{}}, t6{detail::Unset{}};
  detail::dot3_into(t6, c, c);
  detail::sqrt_into(ln, t6);
  if (any_lane_below(ln.v, 1e-6 * el.l0)) {
    if constexpr (detail::kIsPair<S>) return CorotInvalid{};
    else return CorotInvalid{Kind::ChordCollapse, ln.v / el.l0};
  }
  const JVec6 e1 = scale(c, detail::reciprocal(ln));

  const std::array<JVec3, 3> va = turned_axes(ra, el), vb = turned_axes(rb, el);
  const JVec3 &ya = va[1], &yb = vb[1];
  JVec6 p;  // on the rotation vectors
  for (int i = 0; i < 3; ++i)
    p[i] = (detail::widen<6, 3, kFirstOfSix>(ya[i]) + detail::widen<6, 3, kSecondOfSix>(yb[i])) * 0.5;
  const JVecW e1_wide{detail::widen<12, 6, kTranslationVars>(e1[0]), detail::widen<12, 6, kTranslationVars>(e1[1]),
                      detail::widen<12, 6, kTranslationVars>(e1[2])};
  Jet t1{detail::Unset{}}, t2{detail::Unset{}};
  JVecW w = unset_vec<S>(), e3 = unset_vec<S>(), e2 = unset_vec<S>();
  cross_narrow_into<6, kRotationVars>(w, e1_wide, p);
  detail::dot3_into(t2, w, w);
  detail::sqrt_into(t1, t2);  // |w|
  if (any_lane_below(t1.v, detail::splat<S>(1e-6))) {
    if constexpr (detail::kIsPair<S>) return CorotInvalid{};
    else return CorotInvalid{Kind::AuxiliaryParallel, t1.v};
  }
  detail::reciprocal_into(t2, t1);
  for (int i = 0; i < 3; ++i) detail::multiply_into(e3[i], w[i], t2);
  cross_narrow_into<6, kTranslationVars>(e2, e3, e1);
  const std::array<const JVecW*, 3> e{&e1_wide, &e2, &e3};

  auto& dn = out.dn;
  const auto abs = [](S x) { return detail::lanewise(x, [](double v) { return std::fabs(v); }); };
  out.chord_travel = S{};
  for (int i = 0; i < 3; ++i) out.chord_travel += abs(e1[i].v) * (abs(d[i]) + abs(d[6 + i]));
  end_rotation_into<kRotationVarsA>(&dn[1], va, e);
  end_rotation_into<kRotationVarsB>(&dn[4], vb, e);
  for (std::size_t l = 0; l < detail::kLanes<S>; ++l) {
    double s_max = std::numeric_limits<double>::quiet_NaN();
    for (int end = 0; end < 2; ++end) {
      const Jet* s = &dn[1 + 3 * end];
      s_max = max_ignoring_nan(s_max, norm3(detail::lane(s[0].v, l), detail::lane(s[1].v, l), detail::lane(s[2].v, l)));
    }
    if (s_max > kLocalRotationGuard) return CorotInvalid{Kind::LocalRotationGuard, s_max};
  }

  JVec6 sum;
  for (int i = 0; i < 3; ++i) sum[i] = c[i] + dx[i];
  detail::dot3_into(t6, dd, sum);
  dn[0] = detail::widen<12, 6, kTranslationVars>(t6 / (ln + el.l0));
  return std::nullopt;
}

// x − x is +0 for a finite x and NaN otherwise: the sum of those is zero only when all are finite.
template <std::size_t N>
bool all_finite(const std::array<double, N>& v) {
  static_assert(N % 4 == 0);
  Pair even{}, odd{};
  for (std::size_t i = 0; i < N; i += 4) {
    Pair a, b;
    __builtin_memcpy(&a, v.data() + i, sizeof a);
    __builtin_memcpy(&b, v.data() + i + 2, sizeof b);
    even += a - a;
    odd += b - b;
  }
  const Pair sum = even + odd;
  return sum[0] + sum[1] == 0.0;
}

bool beyond_chart(const brq_elements::Vec12& d, double& theta) {
  for (std::size_t base : {std::size_t{3}, std::size_t{9}}) {
    theta = norm3(d[base], d[base + 1], d[base + 2]);
    if (theta >= kRotationChartLimit) return true;
  }
  return false;
}

std::optional<CorotInvalid> natural_deformations(const CorotElement& el, const brq_elements::Vec12& d, bool offsets,
                                                 bool general, Natural& out) {
  double theta = 0.0;
  if (beyond_chart(d, theta)) return CorotInvalid{CorotInvalid::Kind::RotationChartLimit, theta};
  if (general || (offsets && el.eccentricity)) return natural_deformations_general(el, d, offsets, out);
  return natural_without_offsets(el, d, out);
}

// The largest end force from one eps in every local rotation; the element's stiffness alone
// sets it.
double rotation_rounding_of(const CorotElement& el) {
  double rounding = 0.0;
  for (int m = 1; m < 7; ++m) {
    double moment = 0.0;
    for (int n = 1; n < 7; ++n) moment += std::fabs(el.k_nat[7 * m + n]);
    rounding = std::max(rounding, moment);
  }
  return rounding * std::max(1.0, 2.0 / el.l0);  // the shears carry (M_a + M_b)/L
}

// The evaluations a lane writes to: one, or two for Pair lanes.
template <class S>
using Outputs = std::array<CorotElementEval*, detail::kLanes<S>>;

template <class S, class Field>
[[gnu::always_inline]] inline void put(const Outputs<S>& outs, Field CorotElementEval::*field, std::size_t i, S v) {
  for (std::size_t l = 0; l < detail::kLanes<S>; ++l) (outs[l]->*field)[i] = detail::lane(v, l);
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
  const S axial_rounding = detail::lanewise(el.k_nat[0], [](double k) { return std::fabs(k); }) * nat.chord_travel;
  for (std::size_t l = 0; l < detail::kLanes<S>; ++l) outs[l]->axial_rounding = detail::lane(axial_rounding, l);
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
      if (detail::lane(k, 0) == 0.0) continue;
      for (std::size_t j = 0; j < 12; ++j) kbm[j] = (first ? S{} : kbm[j]) + k * dn[n].g[j];
      first = false;
    }
    if (first)
      for (std::size_t j = 0; j < 12; ++j) kbm[j] = S{};
  }
  for (std::size_t i = 0; i < 12; ++i) {
    std::array<S, 7> gi;
    for (int m = 0; m < 7; ++m) gi[m] = dn[m].g[i];
    const std::size_t row = J::at(i, i) - i;  // h[row + j] is entry (i, j)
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

void add_foundation(const CorotElement& el, const brq_elements::Vec12& d, CorotElementEval& out) {
  const brq_elements::Mat12& kf = *el.foundation;
  for (std::size_t i = 0; i < 12; ++i) {
    double f = 0.0;
    for (std::size_t j = 0; j < 12; ++j) f += kf[12 * i + j] * d[j];
    out.f_global[i] += f;
  }
  for (std::size_t k = 0; k < 144; ++k) out.k_global[k] += kf[k];
}

std::optional<CorotInvalid> evaluate_on(const CorotElement& el, const brq_elements::Vec12& d, bool nodal, bool general,
                                        CorotElementEval& out) {
  Natural nat;
  if (auto bad = natural_deformations(el, d, nodal, general, nat)) return bad;
  forces_and_tangent<double>(el, nat, {&out});
  out.rotation_rounding = rotation_rounding_of(el);
  if (nodal && el.foundation) add_foundation(el, d, out);
  return std::nullopt;
}

bool finite_result(const CorotElementEval& out) { return all_finite(out.f_global) && all_finite(out.k_global); }

// The narrow jets leave out products with zero derivatives; only a non-finite value (0·∞) could
// tell them apart, so a state that has one, or gives one, is evaluated on all twelve variables.
std::optional<CorotInvalid> evaluate(const CorotElement& el, const brq_elements::Vec12& d, bool nodal,
                                     CorotElementEval& out) {
  const bool general = !all_finite(d);
  auto bad = evaluate_on(el, d, nodal, general, out);
  if (general || bad || finite_result(out)) return bad;
  return evaluate_on(el, d, nodal, true, out);
}

CorotEvalResult evaluate(const CorotElement& el, const brq_elements::Vec12& d, bool nodal) {
  CorotElementEval out;
  if (auto bad = evaluate(el, d, nodal, out)) return *bad;
  return out;
}

// What the narrow path reads of two elements, side by side.
struct PairedElements {
  std::array<Pair, 3> chord0;
  Pair l0;
  std::array<Pair, 9> r0;
  std::array<Pair, 49> k_nat;
};

PairedElements paired(const CorotElement& a, const CorotElement& b) {
  PairedElements p;
  for (std::size_t i = 0; i < 3; ++i) p.chord0[i] = Pair{a.chord0[i], b.chord0[i]};
  p.l0 = Pair{a.l0, b.l0};
  for (std::size_t i = 0; i < 9; ++i) p.r0[i] = Pair{a.r0[i], b.r0[i]};
  for (std::size_t i = 0; i < 49; ++i) p.k_nat[i] = Pair{a.k_nat[i], b.k_nat[i]};
  return p;
}

bool same_zero_stiffnesses(const CorotElement& a, const CorotElement& b) {
  using Mask = long long __attribute__((vector_size(16)));
  Mask differ{};
  for (std::size_t i = 0; i + 2 <= 49; i += 2) {
    Pair x, y;
    __builtin_memcpy(&x, a.k_nat.data() + i, sizeof x);
    __builtin_memcpy(&y, b.k_nat.data() + i, sizeof y);
    differ |= (x == 0.0) ^ (y == 0.0);
  }
  return differ[0] == 0 && differ[1] == 0 && (a.k_nat[48] == 0.0) == (b.k_nat[48] == 0.0);
}

std::array<double, 49> natural_stiffness(const brq_elements::Mat12& k) {
  std::array<double, 49> out{};
  for (int m = 0; m < 7; ++m)
    for (int n = 0; n < 7; ++n) out[7 * m + n] = k[12 * kNaturalDofs[m] + kNaturalDofs[n]];
  return out;
}

brq_model::Vec3 offset_or_zero(const std::optional<brq_model::Vec3>& v) { return v ? *v : brq_model::Vec3{}; }

}  // namespace

CorotElement CorotElement::build(const brq_model::Model& model, const brq_assembly::BarKinematics& kin) {
  const brq_model::Bar& bar = model.bars.at(kin.bar);
  const brq_model::Vec3& pa = model.nodes.at(kin.node_or).pos;
  const brq_model::Vec3& pb = model.nodes.at(kin.node_ex).pos;
  CorotElement el;
  el.node_a = kin.node_or;
  el.node_b = kin.node_ex;
  el.bar_id = bar.id;
  el.end_a = {pa.x, pa.y, pa.z};
  el.end_b = {pb.x, pb.y, pb.z};
  if (bar.ecc_or || bar.ecc_ex) {
    el.eccentricity = Offsets{offset_or_zero(bar.ecc_or), offset_or_zero(bar.ecc_ex)};
    const brq_model::Vec3& ea = el.eccentricity->origin;
    const brq_model::Vec3& eb = el.eccentricity->extremity;
    el.end_a = {pa.x + ea.x, pa.y + ea.y, pa.z + ea.z};
    el.end_b = {pb.x + eb.x, pb.y + eb.y, pb.z + eb.z};
  }
  // The member's chord, length and axes are those of the linear set-up: the same bits.
  const brq_model::Vec3 chord = brq_elements::bar_chord(pa, pb, bar);
  el.chord0 = {chord.x, chord.y, chord.z};
  el.l0 = kin.length;
  el.r0 = kin.frame;
  // The linear set-up condenses a bedded bar's releases with its bed; this element keeps its
  // bed apart and condenses the elastic matrix alone.
  el.k_local = brq_assembly::bed_condensed_with_releases(bar)
                   ? brq_elements::local_stiffness(kin.section, kin.e, kin.g, kin.length)
                   : kin.k_local;
  el.k_nat = natural_stiffness(el.k_local);
  el = el.with_releases(brq_assembly::released_local_dofs(bar.releases));

  brq_elements::Mat12 kf{};
  if (!bar.soil_zones.empty()) {
    kf = brq_elements::foundation_stiffness_zones(bar.soil_zones, kin.length);
  } else if (bar.soil) {
    kf = brq_elements::foundation_stiffness(bar.soil->kfx, bar.soil->kfy, bar.soil->kfz, bar.soil->kmx,
                                            kin.length);
  }
  bool any = false;
  for (double v : kf) any = any || v != 0.0;
  if (any) el.foundation = brq_elements::transform_to_global(kf, kin.frame);
  return el;
}

CorotElement CorotElement::with_releases(const std::vector<std::size_t>& released) const {
  if (released.empty()) return *this;
  CorotElement el = *this;
  el.k_local = brq_elements::condense_releases(k_local, released).k;
  el.k_nat = natural_stiffness(el.k_local);
  return el;
}

CorotEvalResult CorotElement::eval(const brq_elements::Vec12& d) const { return evaluate(*this, d, true); }

std::optional<CorotInvalid> CorotElement::eval_into(const brq_elements::Vec12& d, CorotElementEval& out) const {
  return evaluate(*this, d, true, out);
}

bool CorotElement::eval_pair_into(const CorotElement& a, const CorotElement& b, const brq_elements::Vec12& da,
                                  const brq_elements::Vec12& db, CorotElementEval& out_a, CorotElementEval& out_b) {
  double theta = 0.0;
  if (a.eccentricity || b.eccentricity || !all_finite(da) || !all_finite(db) || beyond_chart(da, theta) ||
      beyond_chart(db, theta) || !same_zero_stiffnesses(a, b))
    return false;
  std::array<Pair, 12> d;
  for (std::size_t i = 0; i < 12; ++i) d[i] = Pair{da[i], db[i]};
  const PairedElements el = paired(a, b);
  NaturalOf<Pair> nat;
  if (natural_without_offsets(el, d, nat)) return false;
  forces_and_tangent<Pair>(el, nat, {&out_a, &out_b});
  out_a.rotation_rounding = rotation_rounding_of(a);
  out_b.rotation_rounding = rotation_rounding_of(b);
  if (a.foundation) add_foundation(a, da, out_a);
  if (b.foundation) add_foundation(b, db, out_b);
  return finite_result(out_a) && finite_result(out_b);
}

CorotEvalResult CorotElement::eval_member(const brq_elements::Vec12& d_member) const {
  return evaluate(*this, d_member, false);
}

}  // namespace brq_analysis::corot
