// Interpolation of section properties and CONTRG coefficients, and resolution of study abscissae.
#include "brq_model/section_variation.hpp"

#include <algorithm>
#include <cmath>

#include "brq_model/model_error.hpp"
#include "brq_model/number_text.hpp"
#include "reciprocal_parabola.hpp"

namespace brq_model {
namespace {

// xi 0 gives a, and xi 1 gives b.
double lin(double a, double b, double xi) { return a + xi * (b - a); }

// The height inertia of a linearly tapered section: its cube root varies linearly with the height.
double cube(double a, double b, double xi) {
  // Interpolates the cube roots and cubes the result. For example, with 8 and 64 at xi 0.5, the
  // cube roots 2 and 4 interpolate to 3, giving 27, whereas a straight line would give 36.
  const double r = lin(std::cbrt(a), std::cbrt(b), xi);
  return r * r * r;
}

// A property 0 at all three stations (one the analysis option does not use, left out) stays 0:
// validation refuses a 0 at some stations only.
double reciprocal_parabola(double v_or, double v_mi, double v_ex, double xi) {
  // Without this check, 1/0 would give an infinite reciprocal for a property nobody set.
  if (v_or == 0.0 && v_mi == 0.0 && v_ex == 0.0) return 0.0;
  // For example, with stations 1, 2 and 4, the reciprocals are 1, 0.5 and 0.25, slope is −1.25 and
  // curve is 0.25. Then P(0.5) = 0.5, giving back the middle value 2.
  return 1.0 / detail::ReciprocalParabola::through(v_or, v_mi, v_ex).at(xi);
}

Props props_var_lin(const SectionVarLin& s, double xi) {
  Props p;
  p.sx = lin(s.or_.sx, s.ex.sx, xi);
  p.ix = lin(s.or_.ix, s.ex.ix, xi);
  // The axis letter picks which inertia follows the cube law. With 'z' or 'Z' it is iy; with any
  // other letter it is iz.
  if (s.axis == 'z' || s.axis == 'Z') {
    p.iy = cube(s.or_.iy, s.ex.iy, xi);
    p.iz = lin(s.or_.iz, s.ex.iz, xi);
  } else {
    p.iy = lin(s.or_.iy, s.ex.iy, xi);
    p.iz = cube(s.or_.iz, s.ex.iz, xi);
  }
  // A shear area is interpolated only when both ends have one; otherwise it keeps the default in
  // Props.
  if (s.or_.sy && s.ex.sy) p.sy = lin(*s.or_.sy, *s.ex.sy, xi);
  if (s.or_.sz && s.ex.sz) p.sz = lin(*s.or_.sz, *s.ex.sz, xi);
  return p;
}

Props props_var_para(const SectionVarPara& s, double xi) {
  Props p;
  p.sx = reciprocal_parabola(s.or_.sx, s.mi.sx, s.ex.sx, xi);
  p.ix = reciprocal_parabola(s.or_.ix, s.mi.ix, s.ex.ix, xi);
  p.iy = reciprocal_parabola(s.or_.iy, s.mi.iy, s.ex.iy, xi);
  p.iz = reciprocal_parabola(s.or_.iz, s.mi.iz, s.ex.iz, xi);
  // As with the linear law, all three stations must carry the shear area for it to be set.
  if (s.or_.sy && s.mi.sy && s.ex.sy) p.sy = reciprocal_parabola(*s.or_.sy, *s.mi.sy, *s.ex.sy, xi);
  if (s.or_.sz && s.mi.sz && s.ex.sz) p.sz = reciprocal_parabola(*s.or_.sz, *s.mi.sz, *s.ex.sz, xi);
  return p;
}

// Comparisons with NaN are false, so a NaN passes through unchanged.
double clamp01(double x) { return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x); }

// position is the value's place in the list as given, before any sorting.
ModelError nan_abscissa(std::size_t position) {
  return {ModelError::Kind::StudyAbscissa,
          fmt("study section abscissa {} (counted from 0) is NaN: a section needs a position on the bar", position)};
}

std::vector<double> relative_abscissae(const SectionAbscissa& abscissa, double length) {
  std::vector<double> xs;
  if (const auto* rel = std::get_if<SectionAbscissa::Rel>(&abscissa.value)) {
    xs.reserve(rel->values.size());
    for (std::size_t k = 0; k < rel->values.size(); ++k) {
      // NaN is refused here because clamp01 would let it through.
      if (std::isnan(rel->values[k])) throw nan_abscissa(k);
      // Out-of-range values are clamped, not refused. For example, −0.2 becomes 0 and 1.3 becomes
      // 1.
      xs.push_back(clamp01(rel->values[k]));
    }
  } else if (const auto* abs = std::get_if<SectionAbscissa::Abs>(&abscissa.value)) {
    xs.reserve(abs->values.size());
    for (std::size_t k = 0; k < abs->values.size(); ++k) {
      if (std::isnan(abs->values[k])) throw nan_abscissa(k);
      // inf / inf is NaN: an infinite length puts every finite distance at the origin.
      double xi = 0.0;
      // A length that is zero, negative or NaN fails this test and puts every distance at the
      // origin.
      if (length > 0.0) {
        xi = abs->values[k] / length;
        // With an infinite distance on an infinite length, a positive value goes to the end and
        // any other value to the origin.
        if (std::isnan(xi)) xi = abs->values[k] > 0.0 ? 1.0 : 0.0;
      }
      xs.push_back(clamp01(xi));
    }
  } else {
    const std::uint64_t n = std::get<SectionAbscissa::Divisions>(abscissa.value).n;
    if (n > SectionAbscissa::kMaxDivisions)
      throw ModelError(ModelError::Kind::StudyAbscissa,
                       fmt("study section divisions must be at most {} (got {})", SectionAbscissa::kMaxDivisions, n));
    // Zero divisions are treated as one, giving just 0 and 1. With n = 4 the result is 0, 0.25,
    // 0.5, 0.75 and then an exact 1.0.
    const std::uint64_t e = std::max<std::uint64_t>(n, 1);
    xs.reserve(e + 1);
    for (std::uint64_t i = 0; i < e; ++i) xs.push_back(static_cast<double>(i) / static_cast<double>(e));
    xs.push_back(1.0);
  }
  return xs;
}

}  // namespace

Props props_at(const SectionKind& kind, double xi) {
  // A constant section ignores xi, and xi is not clamped on any path here.
  if (const auto* c = std::get_if<SectionConstant>(&kind)) return c->props;
  if (const auto* l = std::get_if<SectionVarLin>(&kind)) return props_var_lin(*l, xi);
  return props_var_para(std::get<SectionVarPara>(kind), xi);
}

const char* ContrgVariation::kind_name() const {
  static constexpr const char* kNames[] = {"cte", "lin", "para"};
  // The names must follow the order of the variant's alternatives, since the index selects the
  // name.
  return kNames[value.index()];
}

const char* SectionAbscissa::kind_name() const {
  static constexpr const char* kNames[] = {"rel", "abs", "divisions"};
  return kNames[value.index()];
}

ContrgStation ContrgVariation::at(double xx) const {
  if (const auto* c = std::get_if<Cte>(&value)) return c->station;
  // A constant station is returned without clamping; the linear and parabolic laws clamp the
  // abscissa to [0, 1] first.
  const double t = clamp01(xx);
  ContrgStation out{};
  if (const auto* l = std::get_if<Lin>(&value)) {
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = lin(l->or_[k], l->ex[k], t);
    return out;
  }
  const auto& p = std::get<Para>(value);
  for (std::size_t k = 0; k < out.size(); ++k) {
    const double a = p.or_[k], m = p.mi[k], b = p.ex[k];
    // The coefficients themselves follow the quadratic through a, m and b, unlike the reciprocal
    // law used for section properties. At t = 0.5 the expression reduces to m.
    out[k] = a + t * (4.0 * m - b - 3.0 * a) + t * t * (2.0 * a + 2.0 * b - 4.0 * m);
  }
  return out;
}

// Points come back in ascending order of xi, with repeated values kept. For example, with length
// 10 and Abs values 12 and 3, the result is (3, 0.3) and then (10, 1), since 12 was clamped to the
// end.
std::vector<AbscissaPoint> SectionAbscissa::resolve(double length) const {
  std::vector<double> xs = relative_abscissae(*this, length);
  std::stable_sort(xs.begin(), xs.end());
  std::vector<AbscissaPoint> points;
  points.reserve(xs.size());
  for (double xi : xs) points.push_back({xi * length, xi});
  return points;
}

}  // namespace brq_model
