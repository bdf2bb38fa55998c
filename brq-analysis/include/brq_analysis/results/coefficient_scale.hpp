// Sums Σ c_k·x_k of finite values whose products or partial sums may pass the largest double
// although the sum itself fits (1e10 × 1e300 − 1e10 × 0.99e300). Summed again with every
// coefficient scaled by one power of two 2^-shift that keeps Σ|c_k| below 1/2, no partial sum can
// pass the largest |x_k|; the sum is then scaled back. Scaling by a power of two is exact, so the
// second sum has the bits of the first wherever the first stayed finite, bar terms so far below
// the largest that they leave the normal range once scaled (and are lost beside it anyway).
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>

namespace brq_analysis {

class CoefficientScale {
 public:
  // `largest` is the largest |c_k| of the `terms` coefficients.
  CoefficientScale(double largest, std::size_t terms) {
    if (!(largest > 0.0) || !std::isfinite(largest)) return;
    int exponent = 0;
    std::frexp(largest, &exponent);  // largest < 2^exponent
    shift_ = exponent + static_cast<int>(std::bit_width(terms > 0 ? terms - 1 : 0)) + 1;
  }

  // c·2^-shift; a coefficient that is not zero stays so, so that the terms a sum skips for a zero
  // coefficient are the same in both sums.
  double down(double c) const {
    const double out = std::ldexp(c, -shift_);
    return out == 0.0 && c != 0.0 ? std::copysign(std::numeric_limits<double>::denorm_min(), c) : out;
  }
  // v·2^shift: infinite when a scaled sum passes the largest double once scaled back.
  double up(double v) const { return std::ldexp(v, shift_); }

 private:
  int shift_ = 0;
};

}  // namespace brq_analysis
