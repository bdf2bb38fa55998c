// The uniaxial stress-strain law of one fibre at ambient temperature: an immutable value of one of
// five kinds. Strain is total and tension-positive, stress in Pa; compressive parameters are stored
// as positive magnitudes.
#pragma once

#include <cstddef>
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

using AmbientLawVariant = std::variant<ParabolaRectangle, Bilinear, TensionSoftening, StrainHardening, Sargin>;

// Tags 0..4 are the variant indices. The validating constructors throw AmbientLawError; records
// built field by field are taken as they are.
struct AmbientLaw : AmbientLawVariant {
  using AmbientLawVariant::AmbientLawVariant;

  std::size_t tag() const noexcept { return index(); }

  // Parabola-rectangle with the EN 1992-1-1 Table 3.1 strains and exponent of `fck` (Pa).
  static AmbientLaw ec2_parabola_rectangle(double fck, double fcd);
  static AmbientLaw ec3_bilinear(double e, double fy, std::optional<double> eps_u);
  static AmbientLaw concrete_tension_softening(double fcd, double eps_c2, double eps_cu2, double n,
                                               double e_ct, double ft, double gf, double lc);
  // EN 1992-1-1 3.2.7(2) Figure 3.8, design curve B.
  static AmbientLaw ec2_strain_hardening(double e, double fy, double k, double eps_uk, double eps_ud);
  // Refuses a plasticity number whose denominator 1 + (k - 2)*eta vanishes within eps_cu1.
  static AmbientLaw ec2_sargin(double fcm, double ecm, double eps_c1, double eps_cu1);
};

double stress(const AmbientLaw& law, double eps);
double tangent(const AmbientLaw& law, double eps);
// Upper bound of `tangent` over the strain axis (the initial slope for the softening kinds).
double tangent_sup(const AmbientLaw& law);
std::optional<double> eps_min(const AmbientLaw& law);  // most negative admissible strain
std::optional<double> eps_max(const AmbientLaw& law);  // most positive admissible strain
inline bool strain_limited(const AmbientLaw& law) { return eps_min(law) || eps_max(law); }

}  // namespace brq_fiber::ambient
