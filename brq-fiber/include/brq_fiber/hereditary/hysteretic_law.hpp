// Path-dependent uniaxial fibre laws for cyclic loading: kinematic-hardening steel and no-tension
// concrete with a parabola-rectangle envelope and linear unloading. The history lives in a small
// state that the caller keeps and passes back at every step.
#pragma once

#include <cstddef>
#include <variant>

namespace brq_fiber::hereditary {

struct SteelKinematic {
  double e = 0.0, fy = 0.0;
  double b = 0.0;  // hardening ratio E_t/E in [0, 1)
  friend bool operator==(const SteelKinematic&, const SteelKinematic&) = default;
};
struct ConcreteNoTension {
  double fcd = 0.0, eps_c2 = 0.0, eps_cu2 = 0.0, n = 0.0;  // envelope, compressive magnitudes
  double e_unl = 0.0;                                       // unloading and reloading modulus
  friend bool operator==(const ConcreteNoTension&, const ConcreteNoTension&) = default;
};

enum class StateKind { Steel, Concrete };

struct HereditaryFiberState {
  StateKind kind = StateKind::Steel;
  double eps = 0.0;             // last total strain
  double sigma = 0.0;           // stress at eps
  double tangent = 0.0;         // tangent at eps
  double plastic_strain = 0.0;  // steel: plastic strain; concrete: zero-stress strain of the unloading line
  double memory = 0.0;          // steel: back stress; concrete: most compressive strain reached (<= 0)
  friend bool operator==(const HereditaryFiberState&, const HereditaryFiberState&) = default;
};

struct HystereticUpdate {
  double sigma = 0.0;
  double tangent = 0.0;
  HereditaryFiberState state;
};

using HystereticLawVariant = std::variant<SteelKinematic, ConcreteNoTension>;

// Tags 0 (steel) and 1 (concrete) are the variant indices. Constructors throw HereditaryLawError.
struct HystereticFiberLaw : HystereticLawVariant {
  using HystereticLawVariant::HystereticLawVariant;

  std::size_t tag() const noexcept { return index(); }

  static HystereticFiberLaw steel_kinematic(double e, double fy, double b);
  static HystereticFiberLaw concrete_no_tension(double fcd, double eps_c2, double eps_cu2, double n, double e_unl);
  // Envelope strains and exponent from EN 1992-1-1 Table 3.1 for `fck` in Pa.
  static HystereticFiberLaw ec2_concrete_no_tension(double fck, double fcd, double e_unl);

  // The stress, tangent and new state at total strain eps; the prior state is left untouched.
  static HystereticUpdate update(const HystereticFiberLaw& law, const HereditaryFiberState& prior, double eps);
};

HereditaryFiberState initial_state(const HystereticFiberLaw& law);
double tangent_sup(const HystereticFiberLaw& law);

}  // namespace brq_fiber::hereditary
