// Mean, variance, minimum and maximum of many signals updated one instant at a time (Welford's
// update: no sum of squares, so a large mean does not swallow the fluctuation).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

namespace brq_analysis::wind::detail {

class RunningMoments {
 public:
  explicit RunningMoments(std::size_t signals)
      : mean_(signals, 0.0), m2_(signals, 0.0), min_(signals, 0.0), max_(signals, 0.0) {}

  void add(std::span<const double> x) {
    ++count_;
    const double inv = 1.0 / static_cast<double>(count_);
    for (std::size_t i = 0; i < mean_.size(); ++i) {
      const double delta = x[i] - mean_[i];
      mean_[i] += delta * inv;
      m2_[i] += delta * (x[i] - mean_[i]);
      if (count_ == 1 || std::isnan(x[i])) {  // a NaN instant sticks: std::min/max would skip it
        min_[i] = max_[i] = x[i];
      } else {
        min_[i] = std::min(min_[i], x[i]);
        max_[i] = std::max(max_[i], x[i]);
      }
    }
  }

  std::size_t count() const { return count_; }
  double mean(std::size_t i) const { return mean_[i]; }
  // Σ (x − x̄)² / n, the population variance.
  double variance(std::size_t i) const { return count_ == 0 ? 0.0 : m2_[i] / static_cast<double>(count_); }
  double min(std::size_t i) const { return min_[i]; }
  double max(std::size_t i) const { return max_[i]; }

 private:
  std::size_t count_ = 0;
  std::vector<double> mean_, m2_, min_, max_;
};

}  // namespace brq_analysis::wind::detail
