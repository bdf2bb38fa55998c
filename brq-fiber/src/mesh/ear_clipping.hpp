// Ear clipping of a simple counter-clockwise polygon into triangles of vertex indices.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "brq_fiber/mesh/fiber_mesh.hpp"

namespace brq_fiber::mesh::detail {

// Triangles in emission order; a remainder without an ear is emitted as a fan.
std::vector<std::array<std::size_t, 3>> ear_clip(std::span<const Point> polygon);

}  // namespace brq_fiber::mesh::detail
