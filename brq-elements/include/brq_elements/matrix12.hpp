// Dense fixed-size element matrices and the small products every element matrix goes through.
// Element degrees of freedom: 12 per bar, origin end then extremity, each [u, v, w, θx, θy, θz]
// in the bar's local frame. Matrices are stored row by row: m[12 * i + j] is row i, column j.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "brq_model/model.hpp"

namespace brq_elements {

using Mat12 = std::array<double, 144>;
using Vec12 = std::array<double, 12>;
using Mat3 = std::array<double, 9>;  // row by row
using Mat8 = std::array<double, 64>;

// Element indices of one bending plane: translation at the origin, rotation at the origin,
// translation at the extremity, rotation at the extremity.
using Quad = std::array<std::size_t, 4>;

// Plane x–y: deflection v, rotation θz, bending about local z (iz, sy). Plane sign +1.
inline constexpr Quad kQuadXY{1, 5, 7, 11};
// Plane x–z: deflection w, rotation θy, bending about local y (iy, sz). Plane sign −1.
inline constexpr Quad kQuadXZ{2, 4, 8, 10};

// Entry (i, j) with a bounds check: an index above 11 is a programming fault and throws
// std::out_of_range.
double& at12(Mat12& m, std::size_t i, std::size_t j);
double at12(const Mat12& m, std::size_t i, std::size_t j);

Mat12 identity12();

// y = A·x, each y_i summed over k = 0..11 in order.
Vec12 matvec12(const Mat12& a, const Vec12& x);

// Aᵀ·K·A: K·A first, then Aᵀ·(K·A), every sum in index order.
Mat12 congruence12(const Mat12& k, const Mat12& a);

// Global matrix of a local one: each 3×3 block K_IJ becomes Rᵀ·K_IJ·R, with R the rotation
// whose rows are the local axes x, y, z in global components (BarFrame::rotation()).
Mat12 transform_to_global(const Mat12& k_local, const Mat3& r);

// Rigid end links. Offsets run, in global axes, from the node to the actual end of the bar;
// the result maps node displacements to bar-end displacements (u_end = u_node + θ × e) and is
// applied to a global element matrix as congruence12(K, T). An absent offset leaves its end
// as the identity.
Mat12 exc_transform(const std::optional<brq_model::Vec3>& ecc_or,
                    const std::optional<brq_model::Vec3>& ecc_ex);

}  // namespace brq_elements
