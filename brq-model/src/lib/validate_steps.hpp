// The steps of model validation, in the order validate() runs them.
#pragma once

#include "brq_model/model.hpp"

namespace brq_model::detail {

void validate_materials(const Model& model);
void validate_sections(const Model& model);
// How a bar of a Plane or Grill model reaches past the option's plane of work, and so what its
// section must give besides the option's properties.
enum class BarReach {
  Rolled,      // rolled by an angle that is not a multiple of pi: the other bending inertia too
               // (iy on Plane, iz on Grill), through which it bends in the option's plane
  OutOfPlane,  // its chord leaves the XY plane: every property, for the option's degrees of
               // freedom then reach its axial force, torsion and both bending planes
};
void validate_reaching_bar_section(const Model& model, const Bar& bar, const Section& section, BarReach reach);
void validate_warping_sections(const Model& model, const Index& index);
void validate_node_coordinates(const Model& model);
double length_tolerance(const Model& model);
void validate_bars(const Model& model, const Index& index, double len_tol);
void validate_supports(const Model& model, const Index& index);
void validate_cable_elements(const Model& model, const Index& index, double len_tol);

}  // namespace brq_model::detail
