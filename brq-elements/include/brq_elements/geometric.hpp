// Consistent geometric stiffness of a bar under an axial force, local frame.
#pragma once

#include "brq_elements/matrix12.hpp"

namespace brq_elements {

// Adds P times the consistent geometric block of one bending plane (s = +1 for x–y, −1 for x–z).
void add_geometric_block(Mat12& k, const Quad& quad, double p, double length, double s);

// Both bending planes for the axial force n (tension positive: the matrix stiffens a bar in
// tension); no axial and no torsional term.
Mat12 geometric_stiffness(double n, double length);

}  // namespace brq_elements
