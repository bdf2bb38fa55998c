// The steps of model validation, in the order validate() runs them.
#pragma once

#include "brq_model/model.hpp"

namespace brq_model::detail {

void validate_materials(const Model& model);
void validate_sections(const Model& model);
// The section of a bar rolled by an angle that is not a multiple of pi on a Plane or Grill model:
// the option's properties and the other bending inertia (iy on Plane, iz on Grill).
void validate_rolled_bar_section(const Model& model, const Bar& bar, const Section& section);
void validate_warping_sections(const Model& model, const Index& index);
void validate_node_coordinates(const Model& model);
double length_tolerance(const Model& model);
void validate_bars(const Model& model, const Index& index, double len_tol);
void validate_supports(const Model& model, const Index& index);
void validate_cable_elements(const Model& model, const Index& index, double len_tol);

}  // namespace brq_model::detail
