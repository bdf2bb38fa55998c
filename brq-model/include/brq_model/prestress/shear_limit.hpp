// Serviceability limit on the shear stress of prestressed concrete (BPEL 91 art. 7.2.2).
#pragma once

#include <optional>
#include <stdexcept>

namespace brq_model::prestress {

// Limits that cannot define a resistance domain.
class ShearLimitError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The outcome of one check; tau_admissible is absent outside the domain.
struct ShearLimitCheck {
  std::optional<double> tau_admissible;
  double tau = 0.0;
  double delta_tau = 0.0;
  bool passed = false;
};

// Tensile and compressive strengths and the reduction k; normal stresses compression-positive.
struct BpelElsLimits {
  double f_tj = 0.0;
  double f_cj = 0.0;
  double k = 1.0;

  // f_tj > 0, then f_cj > 4 f_tj, then k > 0 (NaN fails each); throws ShearLimitError.
  static BpelElsLimits checked(double f_tj, double f_cj, double k);

  std::optional<double> tau_admissible(double sigma_x, double sigma_t) const;
  ShearLimitCheck shear_check(double tau, double sigma_x, double sigma_t) const;
};

}  // namespace brq_model::prestress
