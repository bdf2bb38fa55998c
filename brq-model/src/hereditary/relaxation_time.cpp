// Equivalent time of prestressing-steel relaxation (EN 1992-1-1 3.3.2).
#include "brq_model/concrete.hpp"

#include <algorithm>
#include <cmath>

namespace brq_model::creep {
namespace {

// (k2, class coefficient times the default 1000-hour relaxation 8 %, 2.5 %, 4 %).
struct RelaxationConstants {
  double b;
  double a;
};

// Class2, and any value not listed, gets (9.1, 1.65).
RelaxationConstants constants(RelaxationClass relax_class) {
  switch (relax_class) {
    case RelaxationClass::Class1: return {6.7, 43.12};
    case RelaxationClass::Class3: return {8.0, 7.92};
    case RelaxationClass::Class2: break;
  }
  return {9.1, 1.65};
}

// Zero for non-positive hours or stresses; mu is capped at 1, and the loss grows with hours
// whenever mu < 1.
double relaxation_loss(RelaxationConstants k, double sigma_pi, double fpk, double hours) {
  if (hours <= 0.0 || std::min(sigma_pi, fpk) <= 0.0) return 0.0;
  const double mu = std::min(sigma_pi / fpk, 1.0);
  return sigma_pi * std::pow(hours / 1000.0, 0.75 * (1.0 - mu)) * (k.a * std::exp(k.b * mu)) * 1e-5;
}

}  // namespace

double ec2_relaxation_loss(RelaxationClass relax_class, double sigma_pi, double fpk, double hours) {
  return relaxation_loss(constants(relax_class), sigma_pi, fpk, hours);
}

// No threshold gives 1e9 hours, a non-positive one 500000 hours, otherwise the threshold itself.
double relaxation_time_cap(std::optional<double> seuil_relax) {
  if (!seuil_relax) return 1e9;
  return *seuil_relax > 0.0 ? *seuil_relax : 500000.0;
}

// Inverts the loss curve: finds the hours whose loss equals cum_loss by bisection on [0, t_max].
double equivalent_time_relaxation(RelaxationClass relax_class, std::optional<double> seuil_relax,
                                  double sigma_pi, double fpk, double cum_loss) {
  if (cum_loss <= 0.0) return 0.0;
  const double t_max = relaxation_time_cap(seuil_relax);
  const RelaxationConstants k = constants(relax_class);
  // A loss at or above the loss at the cap returns the cap itself.
  if (cum_loss >= relaxation_loss(k, sigma_pi, fpk, t_max)) return t_max;
  double lo = 0.0, hi = t_max;
  // 200 halvings of even 1e9 shrink the bracket below the spacing of doubles, so the midpoint has
  // converged.
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    if (relaxation_loss(k, sigma_pi, fpk, mid) < cum_loss) lo = mid;
    else hi = mid;
  }
  return 0.5 * (lo + hi);
}

}  // namespace brq_model::creep
