// Anchorage set-back: the slipped zone where friction reverses after lock-off.
#include "brq_model/prestress/anchor_setback.hpp"

#include "brq_model/number_text.hpp"

#include <algorithm>
#include <cmath>

namespace brq_model::prestress {
namespace {

struct Zone {
  double dsigma;
  double omega;
};

}  // namespace

AnchorSetback double_end_anchor_set(AnchorEnds ends, double ep, double delta, double p_slope, double l) {
  if (ep <= 0.0 || delta <= 0.0) return {};
  if (ep > 0.0 && delta > 0.0 && !(l > 0.0)) {
    throw AnchorSetbackError(fmt("anchorage_setback_bounded: draw-in delta = {} requested on a tendon of "
                                 "non-positive length l = {} (no geometry to absorb the slip)",
                                 delta, l));
  }
  const double p = p_slope > 0.0 ? p_slope : 0.0;  // NaN counts as no friction
  const double k = ep * delta;
  // With friction the slip is absorbed over lambda = sqrt(E delta / p); a shorter tendon slips
  // over its whole length.
  const double lambda = p > 0.0 ? std::sqrt(k / p) : 0.0;
  Zone first{k / l + p * l, l};
  if (p > 0.0 && lambda < l) first = {2.0 * p * lambda, lambda};

  AnchorSetback out;
  Zone origin{0.0, 0.0}, extremity{0.0, 0.0};
  switch (ends) {
    case AnchorEnds::Or: origin = first; break;
    case AnchorEnds::Ex: extremity = first; break;
    case AnchorEnds::OrEx:
    case AnchorEnds::ExOr: {
      Zone second = first;
      if (l < 2.0 * first.omega) {
        // The second lock-off slips into a tendon already relaxed by the first.
        const double w = std::max(l - std::min(first.omega, l), 0.0);
        if (p > 0.0 && lambda <= w) second = {2.0 * p * lambda, lambda};
        else if (p > 0.0) second = {(k + 2.0 * p * l * w - p * w * w) / l, l};
        else second = {k / l, l};
        out.overlap = true;
      }
      const bool origin_first = ends == AnchorEnds::OrEx;
      origin = origin_first ? first : second;
      extremity = origin_first ? second : first;
      break;
    }
  }
  out.dsigma_origin = origin.dsigma;
  out.omega_origin = origin.omega;
  out.dsigma_extremity = extremity.dsigma;
  out.omega_extremity = extremity.omega;
  return out;
}

}  // namespace brq_model::prestress
