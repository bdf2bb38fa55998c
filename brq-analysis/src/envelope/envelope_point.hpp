// The extremes of one privileged component at one point (a node or a bar end), over the states
// that the sources give there. Each side keeps the whole six-component state that produced it.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>

#include "brq_analysis/results/coefficient_scale.hpp"
#include "results/all_finite.hpp"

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

// env: the candidate states, cfmin × a source's state, are compared one by one by their
// privileged value. The first candidate starts both sides; a later one replaces a side only when
// strictly better (ties keep the earlier), and a NaN loses against any number in either direction,
// as in the entry-wise envelope of cases. A side keeps its source's state and coefficient; the
// scaled state is made once, for the side that wins.
class CandidateScan {
 public:
  explicit CandidateScan(std::size_t privileged) : p_(privileged) {}

  // The candidate cfmin × `state` of envelope term `term`.
  void offer(const Vec6& state, double cfmin, std::size_t term) {
    const double z = cfmin * state[p_];
    if (count_++ == 0) {
      min_ = max_ = Side{state, cfmin, term};
      return;
    }
    if (std::isnan(z)) return;
    if (z > max_.value(p_) || std::isnan(max_.value(p_))) max_ = Side{state, cfmin, term};
    if (z < min_.value(p_) || std::isnan(min_.value(p_))) min_ = Side{state, cfmin, term};
  }

  std::size_t count() const { return count_; }
  Vec6 min() const { return scaled(min_.source, min_.cfmin); }
  Vec6 max() const { return scaled(max_.source, max_.cfmin); }

  // The first value of the minimum, then of the maximum, that the scaling by cfmin took past the
  // largest double; none when there is none (a value that is not finite in its source's state
  // stays as it is).
  std::optional<PointOverflow> overflow() const {
    for (const bool max_side : {false, true}) {
      const Side& side = max_side ? max_ : min_;
      const Vec6 value = scaled(side.source, side.cfmin);
      if (all_finite(value)) continue;
      for (std::size_t k = 0; k < 6; ++k)
        if (!std::isfinite(value[k]) && std::isfinite(side.source[k])) return PointOverflow{max_side, k, side.term};
    }
    return std::nullopt;
  }

 private:
  struct Side {
    Vec6 source{};
    double cfmin = 1.0;
    std::size_t term = 0;
    double value(std::size_t k) const { return cfmin * source[k]; }
  };

  std::size_t p_;
  std::size_t count_ = 0;
  Side min_, max_;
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

  Vec6& min() { return min_; }
  Vec6& max() { return max_; }

 private:
  std::size_t p_;
  Vec6 min_{}, max_{};
};

// The corner sums with every coefficient scaled down by `scale` first, which keeps the choice of
// corners where no product passes the largest double: the true sums scaled down.
class ScaledCornerSum {
 public:
  ScaledCornerSum(std::size_t privileged, const CoefficientScale& scale) : sum_(privileged), scale_(scale) {}

  void add(const Vec6& state, double cfmin, double cfmax) { sum_.add(state, scale_.down(cfmin), scale_.down(cfmax)); }

  Vec6& min() { return sum_.min(); }
  Vec6& max() { return sum_.max(); }

 private:
  CornerSum sum_;
  const CoefficientScale& scale_;
};

// The extremes at one point, and the first of their values that passes the largest double.
struct PointExtremes {
  Vec6 min{}, max{};
  std::optional<PointOverflow> overflow;
};

// A source's state at a point and its factors.
struct CornerTerm {
  Vec6 state;
  double cfmin, cfmax;
};

// A side of `out` with a value that is not finite summed again with the coefficients scaled down
// by `scale` and scaled back, all six values: a corner chosen between two infinite products may be
// the wrong one, and it is the other values of the side that it changes. Kept out of line: the
// sums of a finite envelope never come here.
template <typename TermAt>
[[gnu::noinline]] void rescale_corner_sums(PointExtremes& out, std::size_t privileged, const CoefficientScale& scale,
                                           std::size_t terms, const TermAt& term_at) {
  ScaledCornerSum rescued(privileged, scale);
  for (std::size_t t = 0; t < terms; ++t) {
    const CornerTerm term = term_at(t);
    rescued.add(term.state, term.cfmin, term.cfmax);
  }
  for (const bool max_side : {false, true}) {
    Vec6& side = max_side ? out.max : out.min;
    if (all_finite(side)) continue;
    const Vec6& again = max_side ? rescued.max() : rescued.min();
    for (std::size_t k = 0; k < 6; ++k) {
      // Not finite in the scaled sum: a source value is not (no partial sum of scaled
      // coefficients can pass the largest double); it stays so.
      side[k] = std::isfinite(again[k]) ? scale.up(again[k]) : again[k];
      if (!out.overflow && std::isfinite(again[k]) && !std::isfinite(side[k]))
        out.overflow = PointOverflow{max_side, k, std::nullopt};
    }
  }
}

// The corner sums at one point over the `terms` CornerTerms `term_at(t)`: right where only a
// product or a partial sum passes the largest double.
template <typename TermAt>
PointExtremes corner_sums(std::size_t privileged, const CoefficientScale& scale, std::size_t terms,
                          const TermAt& term_at) {
  CornerSum sum(privileged);
  for (std::size_t t = 0; t < terms; ++t) {
    const CornerTerm term = term_at(t);
    sum.add(term.state, term.cfmin, term.cfmax);
  }
  PointExtremes out{sum.min(), sum.max(), std::nullopt};
  if (!all_finite(out.min) || !all_finite(out.max)) [[unlikely]]
    rescale_corner_sums(out, privileged, scale, terms, term_at);
  return out;
}

}  // namespace brq_analysis::detail
