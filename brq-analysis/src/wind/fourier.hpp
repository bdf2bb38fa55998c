// The discrete Fourier transform of a real record, for the periodogram.
#pragma once

#include <complex>
#include <span>
#include <vector>

namespace brq_analysis::wind::detail {

// X_j = Σ_k x_k·e^(−2πi·jk/N), j = 0 … N − 1, in O(N log N) for every length N.
std::vector<std::complex<double>> dft(std::span<const double> x);

}  // namespace brq_analysis::wind::detail
