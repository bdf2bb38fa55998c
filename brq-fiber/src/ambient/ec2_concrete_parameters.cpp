// EN 1992-1-1 Table 3.1: above 50 MPa the parabola ends later, the ultimate strain drops and the
// exponent falls towards 1.4.
#include "brq_fiber/ambient/ec2_concrete_parameters.hpp"

#include <cmath>

namespace brq_fiber::ambient {

Ec2ParabolaParameters ec2_parabola_parameters(double fck) {
  if (fck <= 5e7) return {0.002, 0.0035, 2.0};
  const double f = fck / 1e6;
  const double l = std::pow((90.0 - f) / 100.0, 4.0);
  return {(2.0 + 0.085 * std::pow(f - 50.0, 0.53)) / 1000.0, (2.6 + 35.0 * l) / 1000.0, 1.4 + 23.4 * l};
}

}  // namespace brq_fiber::ambient
