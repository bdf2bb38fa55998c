// Whether an iteration has stopped making progress: its residual, over the last `window`
// iterations, fell by less than the fraction `min_fall`. Past a collapse load, or at a section
// target beyond the section's capacity, the residual settles on the part of the load that cannot
// be carried; further iterations under the cap would only burn time.
#pragma once

#include <cstddef>
#include <vector>

namespace brq_fiber::linalg {

class StallWatch {
 public:
  StallWatch(std::size_t window, double min_fall) : window_(window), keep_(1.0 - min_fall) {}

  // Records the residual after one more iteration; true once it stalls. A NaN residual has not
  // fallen.
  bool stalled(double residual) {
    history_.push_back(residual);
    if (history_.size() <= window_) return false;
    return !(residual < keep_ * history_[history_.size() - 1 - window_]);
  }

 private:
  std::size_t window_;
  double keep_;
  std::vector<double> history_;
};

}  // namespace brq_fiber::linalg
