// Model validation: the fixed order of the checks.
#include "brq_model/validate.hpp"

#include "validate_steps.hpp"

namespace brq_model {

Index validate(const Model& model) {
  Index index = build_index(model);
  detail::validate_materials(model);
  detail::validate_sections(model);
  detail::validate_warping_sections(model, index);
  // Before any length is measured: a non-finite coordinate would otherwise show up as a
  // zero-length bar (an infinite one inflates the tolerance for every bar).
  detail::validate_node_coordinates(model);
  const double len_tol = detail::length_tolerance(model);
  detail::validate_bars(model, index, len_tol);
  detail::validate_supports(model, index);
  detail::validate_cable_elements(model, index, len_tol);
  check_translational_restraint(model);
  for (const LoadCase& load_case : model.load_cases) validate_load_case(model, index, load_case);
  return index;
}

}  // namespace brq_model
