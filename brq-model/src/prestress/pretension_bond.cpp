// Bond laws of pretensioned strands and the bonded fraction along a member.
#include "brq_model/prestress/pretension_bond.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "brq_model/number_text.hpp"

namespace brq_model::prestress {

// Bonded fraction at distance s from the transfer end: 0 for s <= 0, and capped at 1 from l_bt on.
// Bilinear rises to alpha at lg1, then to 1 at l_bt; with lg1 = 0.2, alpha = 0.5, l_bt = 1 and s =
// 0.6 it gives 0.5 + 0.4·0.5/0.8 = 0.75. Parabol is 2u - u², flat at u = 1, and any other form is
// linear.
double BondLaw::fraction(double s, double l_bt) const {
  if (s <= 0.0 || l_bt <= 0.0) return 0.0;
  if (const auto* bi = std::get_if<Bilineaire>(&form)) {
    if (s >= l_bt) return 1.0;
    if (s <= bi->lg1) return bi->alpha * s / bi->lg1;
    return bi->alpha + (s - bi->lg1) * (1.0 - bi->alpha) / (l_bt - bi->lg1);
  }
  const double u = std::min(s / l_bt, 1.0);
  if (std::holds_alternative<Parabol>(form)) return 2.0 * u - u * u;
  return u;
}

// Gives d(fraction)/ds, which is zero outside the open ramp (0, l_bt) where fraction is constant;
// below lg1 the bilinear form takes its first branch's slope.
double BondLaw::derivative(double s, double l_bt) const {
  if (!(s > 0.0 && s < l_bt)) return 0.0;
  if (const auto* bi = std::get_if<Bilineaire>(&form)) {
    return s < bi->lg1 ? bi->alpha / bi->lg1 : (1.0 - bi->alpha) / (l_bt - bi->lg1);
  }
  if (std::holds_alternative<Parabol>(form)) return (2.0 / l_bt) * (1.0 - s / l_bt);
  return 1.0 / l_bt;
}

void BondLaw::validate(double l_bt) const {
  if (!(l_bt > 0.0) || !std::isfinite(l_bt)) {
    throw BondError(fmt("pretension transmission length l_bt = {} is not strictly positive", l_bt));
  }
  const auto* bi = std::get_if<Bilineaire>(&form);
  if (bi == nullptr) return;
  // Keeping lg1 strictly inside (0, l_bt) keeps both bilinear divisions, by lg1 and by l_bt - lg1,
  // non-zero.
  if (!(bi->lg1 > 0.0) || !std::isfinite(bi->lg1) || !(bi->lg1 < l_bt)) {
    throw BondError(
        fmt("bilinear bond breakpoint lg1 = {} must lie in (0, l_bt = {})", bi->lg1, l_bt));
  }
  if (!(bi->alpha >= 0.0 && bi->alpha <= 1.0)) {
    throw BondError(fmt("bilinear bond ratio alpha = {} must lie in [0, 1]", bi->alpha));
  }
}

// An end without transfer imposes no ramp; with both ends the smaller fraction governs, and each
// offset lengthens that end's s.
double PretensionBond::fraction_at(double x, double length) const {
  double f = origin_transfer ? law.fraction(x + origin_offset, l_bt) : 1.0;
  if (extremity_transfer) f = std::min(f, law.fraction((length - x) + extremity_offset, l_bt));
  return std::min(f, 1.0);
}

// Rate of fraction_at along x. It follows whichever end gives the smaller fraction, taking the
// origin on ties; an infinite f_or hands the choice to the extremity when the origin has no
// transfer.
double PretensionBond::shear_density_at(double x, double length) const {
  const double s_or = x + origin_offset;
  const double f_or = origin_transfer ? law.fraction(s_or, l_bt) : std::numeric_limits<double>::infinity();
  const bool on_origin_ramp = origin_transfer && s_or > 0.0 && s_or < l_bt;
  if (!extremity_transfer) return on_origin_ramp ? law.derivative(s_or, l_bt) : 0.0;
  const double s_ex = (length - x) + extremity_offset;
  const double f_ex = law.fraction(s_ex, l_bt);
  if (f_or <= f_ex) return on_origin_ramp ? law.derivative(s_or, l_bt) : 0.0;
  // The extremity ramp governs: the fraction falls as x grows.
  if (s_ex > 0.0 && s_ex < l_bt) return -law.derivative(s_ex, l_bt);
  return -0.0;
}

}  // namespace brq_model::prestress
