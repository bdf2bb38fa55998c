// Shared pieces of the quadratic modal combinations.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "brq_analysis/dynamics/response_spectrum.hpp"

namespace brq_analysis::dynamics::detail {

// Pairs of modes between two looks for Ctrl-C in the double sums.
inline constexpr unsigned kPairsBetweenChecks = 256;

// Callers guarantee list lengths and directions; a breach throws std::invalid_argument rather
// than reading out of bounds.
void require(bool holds, const char* what);

// √s, with 0 for a sum that rounds negative; a NaN sum stays NaN so that a bad input is seen.
double sqrt_of_sum(double s);

// Σ_i Σ_k (v_i·ρ_ik)·v_k, i outer, k inner; looks for Ctrl-C between pairs.
double quadratic_form(std::span<const double> v, const CqcRho& rho);

// Peaks are squared without overflow or underflow: scaled by the power of two 2^-e that brings
// the largest finite magnitude into [0.5, 1) before they are squared or summed, the result
// scaled back by 2^e. Scaling by a power of two is exact, so ordinary magnitudes keep their
// bits; only values far below the largest (whose squares are lost beside its square anyway) fall
// out of the normal range once scaled.
double largest_finite_magnitude(std::span<const double> values);

class MagnitudeScale {
 public:
  explicit MagnitudeScale(double largest);  // the values' largest finite magnitude; e = 0 for 0
  double down(double v) const;
  // v·2^e; nothing when a finite v passes the largest double once scaled back (a v that is not
  // finite comes from an input that is not, and passes as it is).
  std::optional<double> up(double v) const;

 private:
  int exponent_ = 0;
};

// Throws std::overflow_error "<what> exceeds the largest double".
[[noreturn]] void refuse_overflow(const std::string& what);
// scale.up(v), refused as above when it does not fit.
double scaled_back(double v, const MagnitudeScale& scale, const std::string& what);
// scaled_back(sqrt_of_sum(s), ...).
double scaled_root(double s, const MagnitudeScale& scale, const std::string& what);
// Σ (v·2^-e)² in list order.
double scaled_sum_of_squares(std::span<const double> values, const MagnitudeScale& scale);
// √Σ v² in list order, over the values scaled down, as scaled_root.
double srss_root(std::span<const double> values, const std::string& what);

}  // namespace brq_analysis::dynamics::detail
