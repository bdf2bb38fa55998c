// Reduced shear areas of a wall graph from the shear-flow energy.
#pragma once

#include <optional>

#include "brq_thinwall/wall_graph.hpp"

namespace brq_thinwall::shear {

// I^2 / sum(integral q^2/t ds) for shear along z (along y when false), with the area, centroid and
// inertias of `partial`; none when that plane's inertia is negligible.
std::optional<double> reduced_shear(const WallGraph& graph, const ThinWallProps& partial, bool along_z);

}  // namespace brq_thinwall::shear
