// The gravity of self-weight loads: the script and the strict analyses rescale every self-weight
// vector to the g_dyn of the first material that carries mass.
#pragma once

#include <optional>

#include "brq_model/model.hpp"

namespace brq_st1 {

// The gravity of a self-weight row as the converter stores it.
inline constexpr double kDeckGravity = 9.81;

struct SelfWeightGravity {
  // The first mass-bearing material's g_dyn; none without a density.
  std::optional<double> g;
  // Every two neighbouring mass-bearing materials have the same g_dyn.
  bool agree = true;
};

SelfWeightGravity self_weight_gravity(const brq_model::ModelStructure& m);

// `g` with its direction kept and its length the gravity's times |g| / kDeckGravity (the factor of a
// combined copy); unchanged without one or for a zero `g`.
brq_model::F3 rescaled_self_weight(brq_model::F3 g, const SelfWeightGravity& gravity);

}  // namespace brq_st1
