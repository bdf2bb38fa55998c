// The extremes of one privileged component at one point (a node or a bar end), over the states
// that the sources give there. Each side keeps the whole six-component state that produced it.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>

namespace brq_analysis::detail {

using Vec6 = std::array<double, 6>;

inline Vec6 scaled(const Vec6& v, double c) {
  Vec6 out;
  for (std::size_t k = 0; k < 6; ++k) out[k] = c * v[k];
  return out;
}

// env: the candidate states are compared one by one. The first candidate starts both sides; a
// later one replaces a side only when strictly better (ties keep the earlier), and a NaN loses
// against any number in either direction, as in the entry-wise envelope of cases.
class CandidateScan {
 public:
  explicit CandidateScan(std::size_t privileged) : p_(privileged) {}

  void offer(const Vec6& state) {
    if (count_++ == 0) {
      min_ = max_ = state;
      return;
    }
    const double z = state[p_];
    if (std::isnan(z)) return;
    if (z > max_[p_] || std::isnan(max_[p_])) max_ = state;
    if (z < min_[p_] || std::isnan(min_[p_])) min_ = state;
  }

  std::size_t count() const { return count_; }
  const Vec6& min() const { return min_; }
  const Vec6& max() const { return max_; }

 private:
  std::size_t p_;
  std::size_t count_ = 0;
  Vec6 min_{}, max_{};
};

// comb: each source is factored over [cfmin, cfmax] independently, so the extremes of the sum
// are reached at a corner of the coefficient box: per source, the coefficient that makes its
// privileged contribution largest (smallest). Equal products take cfmax on both sides; a NaN
// privileged value takes cfmin on both and makes both sums NaN.
class CornerSum {
 public:
  explicit CornerSum(std::size_t privileged) : p_(privileged) {}

  void add(const Vec6& state, double cfmin, double cfmax) {
    const double z = state[p_];
    const double up = cfmax * z >= cfmin * z ? cfmax : cfmin;
    const double down = cfmax * z <= cfmin * z ? cfmax : cfmin;
    for (std::size_t k = 0; k < 6; ++k) {
      max_[k] += up * state[k];
      min_[k] += down * state[k];
    }
  }

  const Vec6& min() const { return min_; }
  const Vec6& max() const { return max_; }

 private:
  std::size_t p_;
  Vec6 min_{}, max_{};
};

}  // namespace brq_analysis::detail
