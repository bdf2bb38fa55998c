// Anchorage set-back (draw-in) loss of a post-tensioned tendon anchored at one or both ends.
#pragma once

#include <cstdint>
#include <stdexcept>

namespace brq_model::prestress {

class AnchorSetbackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Tensioned ends; for two ends, the first named is locked off first.
enum class AnchorEnds : std::uint8_t { Or = 0, Ex = 1, OrEx = 2, ExOr = 3 };

struct AnchorSetback {
  double dsigma_origin = 0.0;     // stress loss at the origin anchor
  double omega_origin = 0.0;      // length of the slipped zone from the origin
  double dsigma_extremity = 0.0;
  double omega_extremity = 0.0;
  bool overlap = false;           // the two slipped zones overlap
  friend bool operator==(const AnchorSetback&, const AnchorSetback&) = default;
};

// ep steel modulus, delta draw-in per anchor, p_slope friction stress loss per unit length,
// l tendon length. Throws AnchorSetbackError for a real draw-in on a length that is not
// positive.
AnchorSetback double_end_anchor_set(AnchorEnds ends, double ep, double delta, double p_slope, double l);

}  // namespace brq_model::prestress
