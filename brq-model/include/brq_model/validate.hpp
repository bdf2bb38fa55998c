// The gate every analysis passes before numbering or assembling: checks the whole model in a
// fixed order, throws the first fault as ModelError, and returns the id index on success.
#pragma once

#include <string_view>

#include "brq_model/model.hpp"
#include "brq_model/model_error.hpp"

namespace brq_model {

// Which of sx, ix, iy, iz must be strictly positive at a station.
struct StationRequirements {
  bool sx = true, ix = true, iy = true, iz = true;
};

// The requirement each analysis option puts on every section station:
// Plane needs sx and iz, Grill ix and iy, Spatiale all four.
StationRequirements requirements_of(AnalysisOption option);

// Reads the model, never changes it. Order: index, materials, sections, warping sections,
// node coordinates, bars, supports, cable elements, translational restraint, load cases.
Index validate(const Model& model);

// One station of one section; `station` is "" for a constant section, else "or ", "mi ", "ex ".
void check_props_station(Id section, std::string_view station, const Props& props, StationRequirements required);

// Some support or Winkler foundation must restrain a translation (a model without bars passes).
void check_translational_restraint(const Model& model);

// The references, ranges and values of one load case's loads; `index` must come from `model` (a
// position beyond the model's records throws std::out_of_range).
void validate_load_case(const Model& model, const Index& index, const LoadCase& load_case);

}  // namespace brq_model
