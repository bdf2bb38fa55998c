// What the fire solve keeps of each heated bar, built once after validation.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "brq_fiber/steel_fire/steel_fire_material.hpp"
#include "brq_fire/newton/concrete_fiber_law.hpp"
#include "brq_fire/newton/fire_solve.hpp"
#include "brq_model/model.hpp"

namespace brq_fire::newton {

struct FiberSetup {
  double y = 0.0, z = 0.0, area = 0.0, eps_th = 0.0;
};

struct BarSetup {
  brq_model::Id bar = 0;
  std::size_t position = 0;  // in the model's bar list
  brq_model::Props cold;
  brq_model::Material cold_material;
  std::optional<brq_model::Vec3> ecc_or, ecc_ex;  // cold rigid offsets
  std::array<double, 3> axis_y{}, axis_z{};       // local section axes in global components
  std::vector<FiberSetup> fibers;                 // concrete in mesh order, then rebar in input order
  std::vector<HotConcrete> concrete;              // one per concrete fibre
  std::vector<brq_fiber::steel_fire::HotSteelParams> steel;  // one per rebar fibre
  double e_max = 0.0;  // largest initial modulus, floored at the smallest normal double

  // Concrete: 1.5 f_c,θ/ε_c1,θ; steel: E_θ.
  std::vector<double> initial_moduli() const;
};

// Checks the options, the model and the heated bars in that order and builds their setups.
// Throws FireError.
std::vector<BarSetup> validate_fire_input(const brq_model::Model& model, std::span<const FireBar> bars,
                                          const NewtonOptions& options);

}  // namespace brq_fire::newton
