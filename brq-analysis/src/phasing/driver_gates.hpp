// The cable gate shared by the cable-aware constructions.
#pragma once

#include "brq_model/model.hpp"

namespace brq_analysis::phasing {

// Throws the cable-event refusal when the model has no cable element.
void refuse_cable_free_model(const brq_model::Model& model);

}  // namespace brq_analysis::phasing
