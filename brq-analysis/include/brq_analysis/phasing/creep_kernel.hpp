// The creep kernel of a staging run: creep of the accumulated forces at each date (one_shot),
// or of every recorded stress change, by the law's coefficient (volterra) or a fitted Kelvin chain.
#pragma once

#include <variant>

#include "brq_model/hereditary/kelvin_chain.hpp"

namespace brq_analysis::phasing {

struct OneShotKernel {};
struct VolterraKernel {};
struct KelvinChainKernel {
  brq_model::hereditary::KelvinChain chain;
};
using CreepKernel = std::variant<OneShotKernel, VolterraKernel, KelvinChainKernel>;

}  // namespace brq_analysis::phasing
