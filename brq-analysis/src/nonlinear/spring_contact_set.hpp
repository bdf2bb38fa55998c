// The active-set finish of the yielding springs: the state of every spring is fixed (in contact,
// its stiffness acting, or held at one bound of its reaction, its stiffness removed and the bound
// applied as a load), the structure is refactorised and solved, and the states are updated from
// the elastic reactions until the set repeats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "brq_analysis/nonlinear/plastic_soil.hpp"
#include "brq_assembly/node_rotations.hpp"
#include "brq_model/model.hpp"
#include "nonlinear/initial_stress.hpp"

namespace brq_analysis::nonlinear {

struct SpringSet {
  const brq_model::Model& model;
  std::span<const SoilSpring> springs;
  std::span<const std::optional<std::size_t>> support;   // the support giving each spring's stiffness
  std::span<const double> stiffness;
  std::span<const std::optional<std::size_t>> position;  // node position, absent when not in the model
  const brq_assembly::NodeRotations& rotations;
  // The nodal load of value v on spring i's component.
  std::function<brq_model::Load(std::size_t i, double v)> load;
};

// Below the lower bound, in contact, above the upper bound.
enum class SpringState : signed char { AtLower = -1, Contact = 0, AtUpper = 1 };

// Relative margin (of the change reference) by which a reaction must cross a bound to change a
// spring's state: a spring whose reaction sits on its bound gives the same answer in either
// state, and rounding must not make it flip back and forth.
inline constexpr double kSpringSwitchTol = 1e-10;

// The state that elastic reaction r asks of a spring now in state `now`, with the margin.
SpringState next_spring_state(SpringState now, double r, double lo, double hi, double margin);

// The bound a held spring delivers.
double held_bound(const SoilSpring& s, SpringState state);

// The model with the stiffness of every held spring scaled by `held_fraction` (0: removed).
brq_model::Model spring_set_model(const SpringSet& set, std::span<const SpringState> states, double held_fraction);

// Spring i's displacement along its support-frame component (0 when its node is not in the model).
double spring_displacement(const SpringSet& set, std::size_t i, std::span<const double> u_full);

// "spring 3 (node 4 dz), ..." for the springs `which`.
std::string spring_list(const SpringSet& set, std::span<const std::size_t> which);

// Throws the no-equilibrium refusal of `load_case`: the loads move the structure away from the
// springs at their lower bound (`lifts`) and/or beyond those at their upper bound (`drives`).
[[noreturn]] void refuse_no_spring_equilibrium(const brq_model::LoadCase& load_case, bool lifts, bool drives);

// True when every spring that has a stiffness takes it from a support component of its own: the
// active set can then switch the springs one by one.
bool springs_switchable(const SpringSet& set);

// From the last pass: the corrections (clamped minus elastic reaction) of the settled set, each
// solve counting as a pass. Where a set leaves the structure without stiffness or sets come back
// after one another, the energy descent takes over from the last solved state; running out of
// passes gives up (no corrections).
ActiveSetFinish spring_active_set(const SpringSet& set, const brq_model::LoadCase& load_case, const PassState& pass,
                                  std::uint64_t passes_left);

}  // namespace brq_analysis::nonlinear
