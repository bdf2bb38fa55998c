// Shared by the buckling analyses: the cut that separates multipliers from round-off in a
// pencil's spectrum, and the crest that scales a mode.
#pragma once

#include <cmath>
#include <cstddef>
#include <span>

namespace brq_analysis::dynamics::detail {

// Eigenvalues μ of (K_G, K) above this bound give multipliers λ = 1/μ. Relative to the largest
// |μ|, so that neither the units nor the size of the reference load decide; 0 for a spectrum of
// exact zeros, which then keeps nothing.
inline double multiplier_cut(std::span<const double> mus) {
  double largest = 0.0;
  for (double mu : mus) largest = std::fmax(largest, std::fabs(mu));
  return 1e-9 * largest;
}

// First index of the largest |x_i|: a later entry replaces it only when strictly larger.
inline std::size_t crest_index(std::span<const double> x) {
  std::size_t crest = 0;
  for (std::size_t i = 1; i < x.size(); ++i)
    if (std::fabs(x[i]) > std::fabs(x[crest])) crest = i;
  return crest;
}

}  // namespace brq_analysis::dynamics::detail
