// Eight-degree-of-freedom element for lateral-torsional buckling with warping. Per node
// [w, w′, φ, φ′] (lateral deflection, slope, twist, rate of twist), first node then second;
// lateral bending on indices (0, 1, 4, 5), torsion on (2, 3, 6, 7). Matrices row by row.
#pragma once

#include <array>
#include <cstddef>

#include "brq_elements/matrix12.hpp"

namespace brq_elements {

// k8[idx[i]][idx[j]] += b[4i + j]; an index above 7 throws std::out_of_range.
void ltb_add_block(Mat8& k8, const std::array<std::size_t, 4>& idx, const std::array<double, 16>& b);

// ei: minor-axis bending rigidity; gj: St-Venant torsion; eiw: warping rigidity.
Mat8 ltb_elastic_stiffness(double ei, double gj, double eiw, double length);

// −∫ [M·(Hw″ᵀHφ + HφᵀHw″) + C·Hφ′ᵀHφ′] dx with M linear from m1 to m2 and
// C = n·i0_sq + beta_x·M (4-point Gauss rule).
Mat8 ltb_geometric_stiffness(double m1, double m2, double n, double i0_sq, double beta_x, double length);

}  // namespace brq_elements
