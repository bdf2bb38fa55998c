// Elastic 12×12 stiffness of a straight bar in its local frame, exact for shear-flexible beams.
#pragma once

#include <array>

#include "brq_elements/matrix12.hpp"
#include "brq_model/model.hpp"

namespace brq_elements {

// 8-point Gauss–Legendre rule mapped to [0, 1] (weights sum to 1).
inline constexpr std::array<double, 8> kGauss8Xi{
    0.019855071751231884, 0.10166676129318664, 0.2372337950418355, 0.4082826787521751,
    0.591717321247825,    0.7627662049581645,  0.8983332387068134, 0.9801449282487681};
inline constexpr std::array<double, 8> kGauss8W{
    0.05061426814518813, 0.11119051722668724, 0.15685332293894363, 0.181341891689181,
    0.181341891689181,   0.15685332293894363, 0.11119051722668724, 0.05061426814518813};

// Adds Tᵀ·[[k11, k12], [k12, k22]]·T on a bending quadruple, T mapping (translation a, rotation b,
// translation d, rotation e) to the end rotations from the chord, φ1 = θb + c·(ua − ud) and
// φ2 = θe + c·(ua − ud). c is +1/L for plane x–y and −1/L for plane x–z. Indices above 11 throw
// std::out_of_range.
void add_bending_block_general(Mat12& k, const Quad& quad, double k11, double k12, double k22, double c);

// Constant section: axial E·sx/L, torsion G·ix/L, both bending planes from the end flexibilities
// of a simply supported span (plus 1/(L·G·As) when the shear area sy or sz is given).
// A plane whose inertia is 0 (inactive under the plane or grill option) gets no bending block.
Mat12 local_stiffness_constant(const brq_model::Props& props, double e, double g, double length);

// Varying section: flexibilities integrated with the 8-point rule over brq_model::props_at.
// For a constant section it reproduces local_stiffness_constant to rounding.
Mat12 local_stiffness_varying(const brq_model::SectionKind& section, double e, double g, double length);

// local_stiffness_constant for a SectionConstant, local_stiffness_varying otherwise.
Mat12 local_stiffness(const brq_model::SectionKind& section, double e, double g, double length);

}  // namespace brq_elements
