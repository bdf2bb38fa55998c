// Input checks shared by the triangulation entry points.
#pragma once

#include "brq_analysis/delaunay/delaunay.hpp"

namespace brq_analysis::delaunay::detail {

// Every coordinate finite (they feed integer grid cells and exact predicates), and the point
// count small enough for the three extra super-triangle vertices to fit an Index.
void check_points(std::span<const Point> points);

}  // namespace brq_analysis::delaunay::detail
