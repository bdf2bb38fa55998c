// The fire solve's own copy of the model: per heated bar one appended section, one appended
// material and one imposed-strain load, all overwritten by every iteration.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "brq_model/model.hpp"
#include "newton/bar_setup.hpp"
#include "newton/hot_section.hpp"

namespace brq_fire::newton {

struct WorkingSlots {
  std::size_t section = 0, material = 0, load = 0;  // positions in the working model's lists
};

struct WorkingModel {
  brq_model::Model model;
  std::vector<WorkingSlots> slots;  // one per heated bar, input order

  WorkingModel(const brq_model::Model& input, std::span<const BarSetup> setups);

  // The frame section, modulus, imposed strain and hot-centroid offsets of one heated bar.
  void write(std::size_t k, const BarSetup& setup, const HotSection& hot);
};

}  // namespace brq_fire::newton
