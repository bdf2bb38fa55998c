// Rotation-vector parametrisation: R(ψ) = I + a1·S + a2·S², J(ψ) = I + a2·S + a3·S², S = skew(ψ).
#pragma once

#include <array>

namespace brq_analysis::corot {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<double, 9>;  // row by row

// [a1, a2, a3, a4, a5] of an angle θ ≥ 0: sin θ/θ, (1 − cos θ)/θ², (θ − sin θ)/θ³, (1/θ)·da2/dθ,
// (1/θ)·da3/dθ. Below 0.25 their Maclaurin series (no cancellation); closed forms otherwise and
// for NaN.
std::array<double, 5> rot_coeffs(double theta);

Mat3 rotation_of(const Vec3& psi);
// A spin increment is δω = J(ψ)·δψ.
Mat3 rotation_jacobian(const Vec3& psi);

// J(ψ)ᵀ·g = g − a2·(ψ × g) + a3·ψ × (ψ × g): the generalized force on the rotation-vector
// components of a spatial moment g (its work on a spin δω = J·δψ). g itself when ψ × g is
// exactly zero, as for a moment about the axis of a plane rotation.
Vec3 jacobian_transpose_times(const Vec3& psi, const Vec3& g);
// ∂(J(ψ)ᵀ·g)/∂ψ for a fixed g, entry (i, j) = ∂(Jᵀg)_i/∂ψ_j; not symmetric.
Mat3 d_jl_t_g(const Vec3& psi, const Vec3& g);

}  // namespace brq_analysis::corot
