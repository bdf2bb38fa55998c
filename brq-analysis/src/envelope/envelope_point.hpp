// The extremes of one privileged component at one point (a node or a bar end), over the states
// that the sources give there. Each side keeps the whole six-component state that produced it.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>

#include "brq_analysis/results/coefficient_scale.hpp"

namespace brq_analysis::detail {

using Vec6 = std::array<double, 6>;

inline Vec6 scaled(const Vec6& v, double c) {
  Vec6 out;
  for (std::size_t k = 0; k < 6; ++k) out[k] = c * v[k];
  return out;
}

// A value of a point's extremes that passes the largest double though the states it comes from
// are finite.
struct PointOverflow {
  bool max_side = false;
  std::size_t component = 0;
  std::optional<std::size_t> term;  // the term whose scaled state it is; none for a sum over the terms
};

// env: the candidate states, cfmin × a source's state, are compared one by one. The first
// candidate starts both sides; a later one replaces a side only when strictly better (ties keep
// the earlier), and a NaN loses against any number in either direction, as in the entry-wise
// envelope of cases.
class CandidateScan {
 public:
  explicit CandidateScan(std::size_t privileged) : p_(privileged) {}

  // The candidate cfmin × `state` of envelope term `term`.
  void offer(const Vec6& state, double cfmin, std::size_t term) {
    const Side candidate{scaled(state, cfmin), state, term};
    if (count_++ == 0) {
      min_ = max_ = candidate;
      return;
    }
    const double z = candidate.state[p_];
    if (std::isnan(z)) return;
    if (z > max_.state[p_] || std::isnan(max_.state[p_])) max_ = candidate;
    if (z < min_.state[p_] || std::isnan(min_.state[p_])) min_ = candidate;
  }

  std::size_t count() const { return count_; }
  const Vec6& min() const { return min_.state; }
  const Vec6& max() const { return max_.state; }

  // The first value of the minimum, then of the maximum, that the scaling by cfmin took past the
  // largest double; none when there is none (a value that is not finite in its source's state
  // stays as it is).
  std::optional<PointOverflow> overflow() const {
    for (const bool max_side : {false, true}) {
      const Side& side = max_side ? max_ : min_;
      for (std::size_t k = 0; k < 6; ++k)
        if (!std::isfinite(side.state[k]) && std::isfinite(side.source[k])) return PointOverflow{max_side, k, side.term};
    }
    return std::nullopt;
  }

 private:
  struct Side {
    Vec6 state{};
    Vec6 source{};  // the state before its scaling
    std::size_t term = 0;
  };
  std::size_t p_;
  std::size_t count_ = 0;
  Side min_, max_;
};

// comb: each source is factored over [cfmin, cfmax] independently, so the extremes of the sum
// are reached at a corner of the coefficient box: per source, the coefficient that makes its
// privileged contribution largest (smallest). Equal products take cfmax on both sides; a NaN
// privileged value takes cfmin on both and makes both sums NaN. With a scale, every coefficient
// is scaled down by it first (which keeps the choice of corners): the sums are then the true ones
// scaled down.
class CornerSum {
 public:
  explicit CornerSum(std::size_t privileged, const CoefficientScale* scale = nullptr)
      : p_(privileged), scale_(scale) {}

  void add(const Vec6& state, double cfmin, double cfmax) {
    if (scale_ != nullptr) {
      cfmin = scale_->down(cfmin);
      cfmax = scale_->down(cfmax);
    }
    const double z = state[p_];
    const double up = cfmax * z >= cfmin * z ? cfmax : cfmin;
    const double down = cfmax * z <= cfmin * z ? cfmax : cfmin;
    for (std::size_t k = 0; k < 6; ++k) {
      max_[k] += up * state[k];
      min_[k] += down * state[k];
    }
  }

  Vec6& min() { return min_; }
  Vec6& max() { return max_; }

 private:
  std::size_t p_;
  const CoefficientScale* scale_;
  Vec6 min_{}, max_{};
};

inline bool all_finite(const Vec6& v) {
  for (const double x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

// The corner sums at one point, `add_sources(sum)` adding every source's state to `sum`. A side
// with a value that is not finite is summed again with the coefficients scaled down by `scale` and
// scaled back: right where only a product or a partial sum passed the largest double (a choice of
// corner among two infinite products included). Returns the first value that passes it even so.
template <typename AddSources>
std::optional<PointOverflow> corner_sums(CornerSum& sum, std::size_t privileged, const CoefficientScale& scale,
                                         const AddSources& add_sources) {
  add_sources(sum);
  if (all_finite(sum.min()) && all_finite(sum.max())) return std::nullopt;
  CornerSum rescued(privileged, &scale);
  add_sources(rescued);
  std::optional<PointOverflow> passed;
  for (const bool max_side : {false, true}) {
    Vec6& side = max_side ? sum.max() : sum.min();
    if (all_finite(side)) continue;
    const Vec6& again = max_side ? rescued.max() : rescued.min();
    for (std::size_t k = 0; k < 6; ++k) {
      // Not finite in the scaled sum: a source value is not (no partial sum of scaled
      // coefficients can pass the largest double); it stays as it is.
      if (!std::isfinite(again[k])) continue;
      side[k] = scale.up(again[k]);
      if (!passed && !std::isfinite(side[k])) passed = PointOverflow{max_side, k, std::nullopt};
    }
  }
  return passed;
}

}  // namespace brq_analysis::detail
