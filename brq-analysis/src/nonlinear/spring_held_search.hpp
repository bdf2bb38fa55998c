// The search on the law whose held springs keep a small share of their stiffness, with the share
// cut while those shares carry a part of the loads that counts: a part lifted far off its springs
// is held by its shares in proportion to its lift, and the set the search settles on must be near
// that of the springs themselves. Shares whose forces do not fall with them carry the loads
// themselves: no set of springs can.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "brq_model/model.hpp"
#include "nonlinear/spring_newton.hpp"

namespace brq_analysis::nonlinear {

// The held shares' forces must stay below this share of the largest force (a load, a spring's) for
// the set to be near enough that of the springs themselves; larger ones call for a smaller share.
inline constexpr double kHeldForceShare = 1e-3;
// The least share: a held spring's share of the structure's diagonal then stays some 500 roundings
// of that diagonal above them.
inline constexpr double kLeastHeldShare = 1e-13;

// From `start`, the problem's share cut as needed (left in the problem); nothing when the factor's
// solves reach `solves_allowed` first. Throws the no-equilibrium refusal of `load_case`.
std::optional<ContactPoint> settle_held_shares(ContactProblem& problem, std::vector<double> start,
                                               std::uint64_t solves_allowed, const brq_model::LoadCase& load_case);

}  // namespace brq_analysis::nonlinear
