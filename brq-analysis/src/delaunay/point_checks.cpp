// Input checks shared by the triangulation entry points.
#include "point_checks.hpp"

#include "brq_model/number_text.hpp"

#include <cmath>
#include <limits>

namespace brq_analysis::delaunay::detail {

void check_points(std::span<const Point> points) {
  // With at most max − 4 points, the largest super-triangle vertex index, n + 2, stays below the
  // Index maximum, which the triangulation reserves as its no-triangle marker.
  constexpr std::size_t kMaxPoints = std::numeric_limits<Index>::max() - 4;
  if (points.size() > kMaxPoints) {
    throw DelaunayError(brq_model::fmt("delaunay triangulation takes at most {} points (got {})",
                                       kMaxPoints, points.size()));
  }
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Point& p = points[i];
    // The first point with a NaN or infinite coordinate is reported by its position.
    if (!std::isfinite(p[0]) || !std::isfinite(p[1])) {
      throw DelaunayError(
          brq_model::fmt("delaunay point {} has a non-finite coordinate ({}, {})", i, p[0], p[1]));
    }
  }
}

}  // namespace brq_analysis::delaunay::detail
