// The search's last resort on a structure of a few hundred equations: Newton steps on the energy
// itself, each cut to the least energy along it, so that the energy falls at every step and no
// set comes back. The set's stiffness is split by its eigenvectors: where springs far softer than
// the structure hold a motion, the factor of the sets cannot tell it from a mechanism, while the
// eigenvalues keep it apart down to some 1e-13 of the stiffest; along the motions no spring of the
// set holds, the step follows the energy's fall.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "nonlinear/spring_contact_problem.hpp"

namespace brq_analysis::nonlinear {

// The most equations the dense steps take on.
inline constexpr std::size_t kDenseDescentOrder = 240;

// From `start`, the point in balance in its own set; nothing when the structure is larger than
// kDenseDescentOrder, the steps counted as the factor's solves reach `solves_allowed`, or the
// energy falls without end along a step.
std::optional<ContactPoint> descend_dense(const ContactProblem& problem, std::span<const double> start,
                                          std::uint64_t solves_allowed);

}  // namespace brq_analysis::nonlinear
