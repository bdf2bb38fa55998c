// The quasi-steady mean-wind forces on the bars as an ordinary static load case.
#pragma once

#include "brq_analysis/wind/wind_field.hpp"
#include "brq_model/model.hpp"

namespace brq_analysis::wind {

// Per loaded bar, in bar order: one global BarLinear over the whole bar (drag and lift per
// length), then the consistent nodal twisting moments at its first and second node. The case
// carries the field's case name and id; the model is only read. Throws WindError.
brq_model::LoadCase mean_wind_loadcase(const brq_model::ModelStructure& model, const WindField& field);

}  // namespace brq_analysis::wind
