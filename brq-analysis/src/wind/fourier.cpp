// Fast Fourier transform of any length: Eigen's mixed-radix transform where every prime factor of
// the length is small, Bluestein's chirp-z step over a power-of-two transform otherwise (the
// mixed-radix transform costs O(N·p) for a prime factor p, O(N²) for a prime length).
#include "fourier.hpp"

#include <cstddef>
#include <cstdint>
#include <numbers>
#include <unsupported/Eigen/FFT>

namespace brq_analysis::wind::detail {
namespace {

using Complex = std::complex<double>;

// Largest prime factor the mixed-radix transform is given directly (radices 2, 3, 4 and 5 have
// their own butterflies; 7 goes through the generic one at a small cost).
constexpr std::size_t kLargestDirectFactor = 7;

bool has_large_prime_factor(std::size_t n) {
  for (std::size_t p = 2; p <= kLargestDirectFactor; ++p)
    while (n % p == 0) n /= p;
  return n > 1;
}

std::size_t power_of_two_at_least(std::size_t n) {
  std::size_t m = 1;
  while (m < n) m *= 2;
  return m;
}

// X_j = w_j·Σ_k (x_k·w_k)·conj(w_{j−k}) with the chirp w_k = e^(−iπk²/N), since
// jk = (j² + k² − (j − k)²)/2: a convolution, done by power-of-two transforms of length M ≥ 2N − 1.
std::vector<Complex> bluestein(std::span<const double> x) {
  const std::size_t n = x.size();
  const std::size_t m = power_of_two_at_least(2 * n - 1);
  // k² mod 2N kept exact in integers (k² itself would lose digits as an angle).
  std::vector<Complex> chirp(n);
  std::uint64_t k2 = 0;
  const std::uint64_t period = 2 * static_cast<std::uint64_t>(n);
  for (std::size_t k = 0; k < n; ++k) {
    if (k > 0) k2 = (k2 + 2 * static_cast<std::uint64_t>(k) - 1) % period;
    const double angle = std::numbers::pi * static_cast<double>(k2) / static_cast<double>(n);
    chirp[k] = Complex(std::cos(angle), -std::sin(angle));
  }
  std::vector<Complex> a(m, Complex(0.0, 0.0)), b(m, Complex(0.0, 0.0));
  for (std::size_t k = 0; k < n; ++k) a[k] = x[k] * chirp[k];
  b[0] = std::conj(chirp[0]);
  for (std::size_t k = 1; k < n; ++k) b[k] = b[m - k] = std::conj(chirp[k]);

  Eigen::FFT<double> fft;
  std::vector<Complex> fa, fb;
  fft.fwd(fa, a);
  fft.fwd(fb, b);
  for (std::size_t j = 0; j < m; ++j) fa[j] *= fb[j];
  fft.inv(a, fa);  // scaled by 1/M
  std::vector<Complex> out(n);
  for (std::size_t j = 0; j < n; ++j) out[j] = chirp[j] * a[j];
  return out;
}

}  // namespace

std::vector<Complex> dft(std::span<const double> x) {
  if (x.size() <= 1) return std::vector<Complex>(x.begin(), x.end());  // the transform of one sample is itself
  if (has_large_prime_factor(x.size())) return bluestein(x);
  const std::vector<Complex> in(x.begin(), x.end());
  std::vector<Complex> out;
  Eigen::FFT<double> fft;
  fft.fwd(out, in);
  return out;
}

}  // namespace brq_analysis::wind::detail
