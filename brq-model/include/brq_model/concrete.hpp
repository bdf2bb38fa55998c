// Time-dependent concrete: strength, modulus, shrinkage and creep laws of ten design codes,
// and the equivalent time of prestressing-steel relaxation.
//
// Units: ages in days, relaxation times in hours, stresses in MPa, rh in percent, h0 in mm,
// rm in cm. Shrinkage is shortening-positive; sigma_c is compression-positive.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace brq_model::creep {

enum class ConcreteCode : std::uint8_t {
  Ec2,      // EN 1992-1-1
  Bpel91,   // BPEL 91
  Ceb90,    // CEB-FIP 1990
  BpelBl,
  Fib2010,  // fib Model Code 2010
  AciB3,    // B3 model with ACI 209 strength and modulus growth
  Bhp1,     // high-performance concrete, BPEL form, without silica fume
  Bhp2,     // ... with silica fume
  Ec2Bhp1,  // high-performance concrete, EN 1992-2 Annex B form, without silica fume
  Ec2Bhp2,  // ... with silica fume
};

enum class CementClass : std::uint8_t { Slow, Normal, Rapid };

// EN 1992-1-1 relaxation classes: 1 ordinary wire or strand, 2 low relaxation, 3 bars.
enum class RelaxationClass : std::uint8_t { Class1 = 1, Class2 = 2, Class3 = 3 };

// A parameter set that makes a law degenerate (an infinite or NaN result); the text names the
// parameter.
class ConcreteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TimeDependentConcrete {
  ConcreteCode code = ConcreteCode::Ec2;
  double fck = 0.0;          // characteristic strength (BPEL fc28), MPa
  CementClass cement = CementClass::Normal;
  double rh = 80.0;          // relative humidity, %
  double h0 = 200.0;         // notional size 2 Ac / u, mm
  double rm = 0.0;           // BPEL mean radius, cm; <= 0 means h0 / 20
  double ts = 7.0;           // age at the start of drying, days
  double km = 1.0;           // multiplier on every modulus
  double rho_s = 0.0;        // reinforcement ratio
  double n = 0.0;            // steel-to-concrete modular ratio; <= 0 means 9 or 15 by fck
  double jb = 0.0;           // age offset of the high-performance autogenous shrinkage, days
  double jp = 0.0;           // B3 start of drying; <= 0 means max(ts, 1)
  double theta_max = 20.0;   // curing temperature, carried for the maturity functions
  double tpa = 0.0;          // carried, not used by the laws
  double w = 0.0;            // B3 water content, kg/m3
  double c = 0.0;            // B3 cement content, kg/m3
  double ag = 0.0;           // B3 aggregate content, kg/m3
  std::optional<std::int64_t> material;  // material the law covers; absent: every bar
  bool linear_creep = true;  // false: non-linear creep factor above 0.45 fc(t0)
  bool tensile_creep = true; // false: fibres in tension do not creep

  // Throws ConcreteError naming the first parameter that makes this code's laws degenerate
  // (not finite, out of range, or a B3 mix with cement but no aggregate).
  void validate() const;

  // The laws below are pure. A non-finite result caused by the parameters is refused with the
  // ConcreteError of validate(); one caused by the arguments (an age of 0 in the B3 law, NaN)
  // is returned as it is.
  double strength(double t) const;                       // mean fc(t), MPa
  double modulus(double t) const;                        // E(t), MPa
  double shrinkage(double t) const;                      // free shrinkage strain
  double creep_coefficient(double t, double t0) const;   // phi(t, t0); 0 when t <= t0
  // phi amplified by nonlinear_creep_factor(sigma_c, fc(t0)) when linear_creep is false.
  double creep_coefficient_nl(double t, double t0, double sigma_c) const;
  // Modulus Ec that converts a creep coefficient into compliance: the EC2 tangent modulus
  // 1.05 Ecm, the B3 modulus, E(28) for the other codes.
  double reference_modulus() const;
  double creep_strain_ratio() const;                     // E(28) / reference modulus
  // Creep strain increment over [t1, t2] of a fibre loaded at t0 under sustained sigma_c.
  double creep_strain_tension_aware(double t1, double t2, double t0, double sigma_c) const;

  friend bool operator==(const TimeDependentConcrete&, const TimeDependentConcrete&) = default;
};

// Non-linear creep amplification above 0.45 fc(t0) (EN 1992-1-1 3.1.4(4)); 1 when fcm_t0 <= 0.
double nonlinear_creep_factor(double sigma_c, double fcm_t0);

// EN 1992-1-1 (3.28)-(3.30) relaxation loss of steel under sigma_pi after `hours`, with the
// class's default 1000-hour relaxation; 0 when hours, sigma_pi or fpk is not positive.
double ec2_relaxation_loss(RelaxationClass relax_class, double sigma_pi, double fpk, double hours);

// The time cap of a relaxation history: 1e9 h, or seuil_relax when given (500000 h when that is
// not positive).
double relaxation_time_cap(std::optional<double> seuil_relax);

// Hours after which the EN 1992-1-1 relaxation loss of a tendon under sigma_pi reaches the
// cumulative loss already incurred; capped at 1e9 h, or at seuil_relax when given (500000 h
// when that is not positive).
double equivalent_time_relaxation(RelaxationClass relax_class, std::optional<double> seuil_relax,
                                  double sigma_pi, double fpk, double cum_loss);

}  // namespace brq_model::creep
