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
#include "narrow_path.hpp"

namespace brq_analysis::corot {

// Builds the diagnosis text from the kind and value: exponent format for the two ratios, three
// fixed decimals for the rotations. A kind outside the switch falls through to an empty string.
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

using detail::cross;
using detail::dot;
using detail::max_ignoring_nan;
using detail::Natural;
using detail::norm3;
using detail::Pair;
using detail::rotate;
using detail::rotation_jets;
using detail::scale;
using J = detail::Jet2<12>;
using JVec = std::array<J, 3>;
using JMat = std::array<J, 9>;
using NaturalJets = std::array<J, 7>;


// Local indices of the seven natural deformations: the axial stretch on end b's axial DOF 6, then
// rotations 3–5 at end a and 9–11 at end b. natural_stiffness builds the 7×7 k_nat in this order.
constexpr std::array<std::size_t, 7> kNaturalDofs{6, 3, 4, 5, 9, 10, 11};


// (R − I)·e for a constant offset e: its values taken with 1 off R's diagonal before the products.
// R·e − e would add a small turn of e to e itself and keep of it only what exceeds eps·|e|.
JVec offset_turn(const JMat& r, const std::array<double, 3>& e) {
  // Since e is constant, R·e and (R − I)·e have the same derivatives, so only the value part from
  // rotate is overwritten.
  JVec out = rotate(r, e);
  for (int i = 0; i < 3; ++i) {
    const auto entry = [&](int j) { return i == j ? r[3 * i + j].v - 1.0 : r[3 * i + j].v; };
    out[i].v = entry(0) * e[0] + entry(1) * e[1] + entry(2) * e[2];
  }
  return out;
}

// On all twelve variables: members with end offsets, and states with a non-finite value.
std::optional<CorotInvalid> natural_deformations_general(const CorotElement& el, const brq_elements::Vec12& d,
                                                         bool offsets, Natural& out) {
  using Kind = CorotInvalid::Kind;
  // Each displacement is seeded as jet variable i. In member axes, the component comes from
  // member_component for axis i % 3 of the triad starting at i − i % 3.
  std::array<J, 12> x;
  for (std::size_t i = 0; i < 12; ++i)
    x[i] = el.in_member_axes ? detail::member_component<12>(el, i % 3, d, i - i % 3, i - i % 3) : J::variable(d[i], i);
  const JVec psi_a{x[3], x[4], x[5]}, psi_b{x[9], x[10], x[11]};
  const JMat ra = rotation_jets(psi_a), rb = rotation_jets(psi_b);

  JVec dpa{x[0], x[1], x[2]}, dpb{x[6], x[7], x[8]};
  // Offsets move each end by (R − I)·e, with e first turned into member axes by r0 when the
  // element works in them. Member-axis calls pass offsets as false.
  if (offsets && el.eccentricity) {
    const auto in_axes = [&](const brq_model::Vec3& e) {
      const std::array<double, 3> g{e.x, e.y, e.z};
      if (!el.in_member_axes) return g;
      std::array<double, 3> m{};
      for (int i = 0; i < 3; ++i) m[i] = el.r0[3 * i] * g[0] + el.r0[3 * i + 1] * g[1] + el.r0[3 * i + 2] * g[2];
      return m;
    };
    const std::array<double, 3> ea = in_axes(el.eccentricity->origin), eb = in_axes(el.eccentricity->extremity);
    const JVec turn_a = offset_turn(ra, ea), turn_b = offset_turn(rb, eb);
    for (int i = 0; i < 3; ++i) {
      dpa[i] = dpa[i] + turn_a[i];
      dpb[i] = dpb[i] + turn_b[i];
    }
  }
  JVec dd, c;
  const std::array<double, 3> dx = el.in_member_axes ? detail::chord_at_rest<true, double>(el)
                                                     : detail::chord_at_rest<false, double>(el);
  for (int i = 0; i < 3; ++i) {
    dd[i] = dpb[i] - dpa[i];
    c[i] = dd[i] + dx[i];
  }
  const J ln = detail::sqrt(dot(c, c));
  // A deformed chord shorter than 1e-6 of l0 is rejected before dividing by ln, reporting ln/l0.
  if (ln.v < 1e-6 * el.l0) return CorotInvalid{Kind::ChordCollapse, ln.v / el.l0};
  const JVec e1 = scale(c, detail::reciprocal(ln));

  // R times each initial axis, at both ends.
  std::array<std::array<JVec, 3>, 2> turned;
  // turned[end][j] is R applied to initial axis j. In member axes the initial axes are unit
  // vectors, so it is simply column j of R.
  for (int end = 0; end < 2; ++end) {
    const JMat& r = end == 0 ? ra : rb;
    for (int j = 0; j < 3; ++j)
      turned[end][j] = el.in_member_axes ? JVec{r[j], r[3 + j], r[6 + j]}
                                         : rotate(r, std::array<double, 3>{el.r0[3 * j], el.r0[3 * j + 1], el.r0[3 * j + 2]});
  }
  const JVec &ya = turned[0][1], &yb = turned[1][1];
  // The auxiliary vector p is the mean of both ends' turned y axes. e1 × p, normalised, gives e3,
  // and e2 = e3 × e1 completes a right-handed triad.
  const JVec p{(ya[0] + yb[0]) * 0.5, (ya[1] + yb[1]) * 0.5, (ya[2] + yb[2]) * 0.5};
  const JVec w = cross(e1, p);
  const J nw = detail::sqrt(dot(w, w));
  // When e1 is nearly parallel to p, |e1 × p| falls below 1e-6, e3 is undefined and the state is
  // rejected.
  if (nw.v < 1e-6) return CorotInvalid{Kind::AuxiliaryParallel, nw.v};
  const JVec e3 = scale(w, detail::reciprocal(nw));
  const JVec e2 = cross(e3, e1);
  const std::array<JVec, 3> e{e1, e2, e3};

  NaturalJets& dn = out.dn;
  out.chord_travel = 0.0;
  // chord_travel sums |e1_i| times the end movements |dpa_i| + |dpb_i| over the three axes.
  for (int i = 0; i < 3; ++i) out.chord_travel += std::fabs(e1[i].v) * (std::fabs(dpa[i].v) + std::fabs(dpb[i].v));
  // s_max starts as NaN, and max_ignoring_nan keeps any finite norm; a NaN left in s_max compares
  // false against the guard.
  double s_max = std::numeric_limits<double>::quiet_NaN();
  for (int end = 0; end < 2; ++end) {
    const std::array<JVec, 3>& v = turned[end];
    auto q = [&](int i, int j) { return dot(e[i], v[j]); };
    // Each end's local rotation is the skew part of Q, with Q_ij the dot of deformed axis i and
    // turned initial axis j. A small turn s about e3 gives Q_10 − Q_01 ≈ 2s, which is halved to s.
    const JVec s{(q(2, 1) - q(1, 2)) * 0.5, (q(0, 2) - q(2, 0)) * 0.5, (q(1, 0) - q(0, 1)) * 0.5};
    for (int i = 0; i < 3; ++i) dn[1 + 3 * end + i] = s[i];
    s_max = max_ignoring_nan(s_max, norm3(s[0].v, s[1].v, s[2].v));
  }
  if (s_max > kLocalRotationGuard) return CorotInvalid{Kind::LocalRotationGuard, s_max};

  JVec sum;
  for (int i = 0; i < 3; ++i) sum[i] = c[i] + dx[i];
  // dd·(c + dx) equals c·c − dx·dx because c = dd + dx. This gives (ln² − |dx|²)/(ln + l0) without
  // subtracting two nearly equal lengths.
  dn[0] = dot(dd, sum) / (ln + el.l0);
  return std::nullopt;
}


// x − x is +0 for a finite x and NaN otherwise: the sum of those is zero only when all are finite.
template <std::size_t N>
bool all_finite(const std::array<double, N>& v) {
  // Reads four doubles per pass as two pairs into two accumulators, so N must be a multiple of 4;
  // the 12-entry vectors and 144-entry matrices used here meet this.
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

// Checks end a's rotation vector, then end b's. theta holds the first norm at or beyond the limit,
// or end b's norm when neither reaches it.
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
  // The twelve-variable path is taken for non-finite input, or for members with offsets evaluated
  // in nodal terms; all other states go through natural_without_offsets.
  if (general || (offsets && el.eccentricity)) return natural_deformations_general(el, d, offsets, out);
  return detail::natural_without_offsets(el, d, out);
}

// The largest end force from one eps in every local rotation; the element's stiffness alone
// sets it.
double rotation_rounding_of(const CorotElement& el) {
  // Sums |k_nat| along each of the six rotation rows and keeps the largest. The factor max(1,
  // 2/l0) covers the shears; for example, l0 = 0.5 gives a factor of 4.
  double rounding = 0.0;
  for (int m = 1; m < 7; ++m) {
    double moment = 0.0;
    for (int n = 1; n < 7; ++n) moment += std::fabs(el.k_nat[7 * m + n]);
    rounding = std::max(rounding, moment);
  }
  return rounding * std::max(1.0, 2.0 / el.l0);  // the shears carry (M_a + M_b)/L
}


// Adds the foundation matrix, stored in global axes, as a linear force kf·d and a constant tangent
// kf on top of the co-rotational result.
void add_foundation(const CorotElement& el, const brq_elements::Vec12& d, CorotElementEval& out) {
  const brq_elements::Mat12& kf = *el.foundation;
  for (std::size_t i = 0; i < 12; ++i) {
    double f = 0.0;
    for (std::size_t j = 0; j < 12; ++j) f += kf[12 * i + j] * d[j];
    out.f_global[i] += f;
  }
  for (std::size_t k = 0; k < 144; ++k) out.k_global[k] += kf[k];
}

// The natural deformations must be valid before forces and tangent are formed; the foundation is
// added only after forces_and_tangent has filled out, and only for nodal calls.
std::optional<CorotInvalid> evaluate_on(const CorotElement& el, const brq_elements::Vec12& d, bool nodal, bool general,
                                        CorotElementEval& out) {
  Natural nat;
  if (auto bad = natural_deformations(el, d, nodal, general, nat)) return bad;
  detail::forces_and_tangent<double>(el, nat, {&out});
  out.rotation_rounding = rotation_rounding_of(el);
  if (nodal && el.foundation) add_foundation(el, d, out);
  return std::nullopt;
}

bool finite_result(const CorotElementEval& out) { return all_finite(out.f_global) && all_finite(out.k_global); }

// The narrow jets leave out products with zero derivatives; only a non-finite value (0·∞) could
// tell them apart, so a state that has one, or gives one, is evaluated on all twelve variables.
std::optional<CorotInvalid> evaluate(const CorotElement& el, const brq_elements::Vec12& d, bool nodal,
                                     CorotElementEval& out) {
  // A non-finite input goes straight to the general path. A finite input tries the narrow path
  // first and is redone on all twelve variables only when that result has a non-finite entry. An
  // invalid state from the first try is returned without a retry.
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

// Compares where the 49 entries of k_nat are zero, two at a time with vector masks over entries
// 0–47, then entry 48 alone. The paired path needs identical zero patterns.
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

// Picks k's rows and columns at kNaturalDofs into the 7×7 natural matrix; for example, out[0] is
// k[12·6 + 6].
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
  // With offsets, end_a and end_b are the node positions moved by them; the chord below is still
  // taken from the bare node positions through bar_chord.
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
  // Axes along the global ones (one non-zero component each) already add every deformation to
  // exact zeros.
  el.in_member_axes = std::count_if(el.r0.begin(), el.r0.end(), [](double v) { return v != 0.0; }) > 3;
  // The linear set-up condenses a bedded bar's releases with its bed; this element keeps its
  // bed apart and condenses the elastic matrix alone.
  el.k_local = brq_assembly::bed_condensed_with_releases(bar)
                   ? brq_elements::local_stiffness(*kin.section, kin.e, kin.g, kin.length)
                   : *kin.k_local;
  el.k_nat = natural_stiffness(el.k_local);
  // Releases are applied after natural_stiffness, and with_releases rebuilds k_nat from the
  // condensed k_local so the two stay consistent.
  el = el.with_releases(brq_assembly::released_local_dofs(bar.releases));

  brq_elements::Mat12 kf{};
  if (!bar.soil_zones.empty()) {
    kf = brq_elements::foundation_stiffness_zones(bar.soil_zones, kin.length);
  } else if (bar.soil) {
    kf = brq_elements::foundation_stiffness(bar.soil->kfx, bar.soil->kfy, bar.soil->kfz, bar.soil->kmx,
                                            kin.length);
  }
  // A foundation is stored only when some entry of kf is non-zero; otherwise no foundation is
  // added during evaluation.
  bool any = false;
  for (double v : kf) any = any || v != 0.0;
  if (any) el.foundation = brq_elements::transform_to_global(kf, kin.frame);
  return el;
}

// Returns a copy with k_local condensed at the released local DOFs and k_nat rebuilt from it; an
// empty list returns an unchanged copy.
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
  // Two elements are evaluated together in paired lanes only when both are offset-free, agree on
  // member-axis use, have finite displacements inside the chart and share k_nat's zero pattern.
  // Otherwise it returns false, as it does when the lanes fail or give a non-finite entry.
  if (a.eccentricity || b.eccentricity || a.in_member_axes != b.in_member_axes || !all_finite(da) ||
      !all_finite(db) || beyond_chart(da, theta) || beyond_chart(db, theta) || !same_zero_stiffnesses(a, b))
    return false;
  std::array<Pair, 12> d;
  for (std::size_t i = 0; i < 12; ++i) d[i] = Pair{da[i], db[i]};
  if (!detail::evaluate_lanes(detail::paired(a, b), d, out_a, out_b)) return false;
  out_a.rotation_rounding = rotation_rounding_of(a);
  out_b.rotation_rounding = rotation_rounding_of(b);
  if (a.foundation) add_foundation(a, da, out_a);
  if (b.foundation) add_foundation(b, db, out_b);
  return finite_result(out_a) && finite_result(out_b);
}

// Member-axis evaluation passes nodal as false, so offsets and the foundation are left out.
CorotEvalResult CorotElement::eval_member(const brq_elements::Vec12& d_member) const {
  return evaluate(*this, d_member, false);
}

}  // namespace brq_analysis::corot
