// The one axial force per bar that a geometric stiffness takes (buckling, P-Delta, staged
// second-order increments, buckling about a saved state).
#pragma once

#include <array>

namespace brq_analysis {

// Tension-positive mean of the bar's two end axial forces. A distributed axial load makes them
// differ, and either end alone would make the answer depend on which way the bars are numbered;
// a bar without one has two equal ends and keeps their value to the bit ((N + N)/2 = N).
inline double mean_axial_force(double n_origin, double n_extremity) { return (n_origin + n_extremity) * 0.5; }

// The same from the bar's local end forces on the bar: −f[0] at the origin, f[6] at the extremity.
inline double mean_axial_force(const std::array<double, 12>& f_local) {
  return mean_axial_force(-f_local[0], f_local[6]);
}

}  // namespace brq_analysis
