// Rows of edges for the ray casts: about one row per edge, fewer where tall edges would fill
// too many; each row by the tops and by the bottoms of its edges.
#include <algorithm>
#include <cmath>
#include <utility>

#include "edge_grid.hpp"

namespace brq_thinwall::polygon {

namespace {

constexpr double kHalfHeight = 0.5;  // halved before any difference, as the cells are
// The row count halves until the edges' row entries total at most this many per edge.
constexpr std::size_t kRowEntriesPerEdge = 8;

}  // namespace

// With no edges there is one row and start_ is {0, 0}, so each_in_row visits nothing.
EdgeRows::EdgeRows(std::vector<Edge> edges) : edges_(std::move(edges)) {
  const std::size_t n = edges_.size();
  start_.assign(2, 0);
  if (n == 0) return;
  // The bounds are halved like the cells' so the height stays finite for coordinates near the
  // range of double.
  double z1 = edges_[0].a.z * kHalfHeight;
  z0_ = z1;
  for (const Edge& e : edges_) {
    z0_ = std::min({z0_, e.a.z * kHalfHeight, e.b.z * kHalfHeight});
    z1 = std::max({z1, e.a.z * kHalfHeight, e.b.z * kHalfHeight});
  }
  const double height = z1 - z0_;
  const auto low = [](const Edge& e) { return std::min(e.a.z, e.b.z); };
  const auto high = [](const Edge& e) { return std::max(e.a.z, e.b.z); };
  // Starts at one row per edge and halves: for 100 tall edges it tries 100, 50, 25 and so on rows
  // until the entries fit or one row is left.
  for (std::size_t wanted = n;; wanted = std::max<std::size_t>(1, rows_ / 2)) {
    row_height_ = height / static_cast<double>(wanted);
    // A zero height, every edge at one z, falls back to a single row.
    rows_ = row_height_ > 0.0 ? wanted : 1;
    std::size_t entries = 0;
    // An edge counts once for each row its z-range touches, ends included.
    for (const Edge& e : edges_) entries += row_of(high(e)) - row_of(low(e)) + 1;
    if (entries <= kRowEntriesPerEdge * n || rows_ == 1) break;
  }
  start_.assign(rows_ + 1, 0);
  // A counting sort: counts go into start_[r + 1], the prefix sum turns them into row starts, and
  // next fills each row in edge order.
  for (const Edge& e : edges_)
    for (std::size_t r = row_of(low(e)); r <= row_of(high(e)); ++r) ++start_[r + 1];
  for (std::size_t r = 1; r <= rows_; ++r) start_[r] += start_[r - 1];
  by_top_.resize(start_.back());
  std::vector<std::size_t> next(start_.begin(), start_.end() - 1);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t r = row_of(low(edges_[i])); r <= row_of(high(edges_[i])); ++r) by_top_[next[r]++] = i;
  // Both orders start from the same row contents; each row is then sorted by top and by bottom.
  by_bottom_ = by_top_;
  for (std::size_t r = 0; r < rows_; ++r) {
    const auto first = static_cast<std::ptrdiff_t>(start_[r]), last = static_cast<std::ptrdiff_t>(start_[r + 1]);
    // std::sort is not stable, so equal tops come in no set order; each_in_row cuts on the tops_
    // values alone.
    std::sort(by_top_.begin() + first, by_top_.begin() + last,
              [&](std::size_t i, std::size_t j) { return high(edges_[i]) > high(edges_[j]); });
    std::sort(by_bottom_.begin() + first, by_bottom_.begin() + last,
              [&](std::size_t i, std::size_t j) { return low(edges_[i]) < low(edges_[j]); });
  }
  tops_.reserve(by_top_.size());
  for (const std::size_t i : by_top_) tops_.push_back(high(edges_[i]));
  bottoms_.reserve(by_bottom_.size());
  for (const std::size_t i : by_bottom_) bottoms_.push_back(low(edges_[i]));
}

std::size_t EdgeRows::row_of(double z) const {
  // Clamped to rows_ - 1, so every z, even outside the box, maps to a stored row; with zero row
  // height the division yields infinity or NaN, which clamp to row 0.
  return static_cast<std::size_t>(detail::cell_index(z * kHalfHeight - z0_, row_height_, rows_ - 1));
}

}  // namespace brq_thinwall::polygon
