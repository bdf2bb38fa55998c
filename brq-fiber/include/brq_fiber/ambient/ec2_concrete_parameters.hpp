// EN 1992-1-1 Table 3.1 strains and exponent of the parabola-rectangle diagram.
#pragma once

namespace brq_fiber::ambient {

struct Ec2ParabolaParameters {
  double eps_c2 = 0.0;   // strain at the end of the parabola (magnitude)
  double eps_cu2 = 0.0;  // ultimate strain (magnitude)
  double n = 0.0;        // parabola exponent
};

// `fck` in Pa, taken within (0, 90 MPa]; the caller checks the range.
Ec2ParabolaParameters ec2_parabola_parameters(double fck);

inline bool fck_in_table_range(double fck) { return fck > 0.0 && fck <= 9e7; }

}  // namespace brq_fiber::ambient
