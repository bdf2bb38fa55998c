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

// True when every spring that has a stiffness takes it from a support component of its own: the
// active set can then switch the springs one by one.
bool springs_switchable(const SpringSet& set);

// From the elastic reactions of the last pass: the corrections (clamped minus elastic reaction)
// of the settled set, each solve counting as a pass. A set that comes back after another one
// throws AnalysisError naming the springs that keep changing; a set that leaves the structure
// without stiffness gives up (no corrections); so does running out of passes.
ActiveSetFinish spring_active_set(const SpringSet& set, const brq_model::LoadCase& load_case,
                                  std::span<const double> reactions, double scale, std::uint64_t passes_left);

}  // namespace brq_analysis::nonlinear
