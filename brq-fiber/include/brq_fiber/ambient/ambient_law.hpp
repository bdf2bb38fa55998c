// The uniaxial stress-strain law of one fibre at ambient temperature: an immutable value of one of
// five kinds. Strain is total and tension-positive, stress in Pa; compressive parameters are stored
// as positive magnitudes.
#pragma once

#include <optional>
#include <variant>

namespace brq_fiber::ambient {

struct ParabolaRectangle {  // EN 1992-1-1 parabola-rectangle concrete
  double fcd = 0.0, eps_c2 = 0.0, eps_cu2 = 0.0, n = 0.0;
  friend bool operator==(const ParabolaRectangle&, const ParabolaRectangle&) = default;
};
struct Bilinear {  // elastic-perfectly-plastic steel
  double e = 0.0, fy = 0.0;
  std::optional<double> eps_u;  // admissible strain bound (both signs)
  friend bool operator==(const Bilinear&, const Bilinear&) = default;
};
struct TensionSoftening {  // parabola-rectangle with a linear tension-softening branch
  double fcd = 0.0, eps_c2 = 0.0, eps_cu2 = 0.0, n = 0.0, e_ct = 0.0, ft = 0.0, eps_tu = 0.0;
  friend bool operator==(const TensionSoftening&, const TensionSoftening&) = default;
};
struct StrainHardening {  // EN 1992-1-1 Figure 3.8 reinforcement
  double e = 0.0, fy = 0.0, e_t = 0.0, eps_ud = 0.0;
  friend bool operator==(const StrainHardening&, const StrainHardening&) = default;
};
struct Sargin {  // EN 1992-1-1 Expression (3.14)
  double fcm = 0.0, ecm = 0.0, eps_c1 = 0.0, eps_cu1 = 0.0, k = 0.0;
  friend bool operator==(const Sargin&, const Sargin&) = default;
};

// Tags 0..4 are the variant indices.
using AmbientLaw = std::variant<ParabolaRectangle, Bilinear, TensionSoftening, StrainHardening, Sargin>;

}  // namespace brq_fiber::ambient
