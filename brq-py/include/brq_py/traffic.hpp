// The road-traffic side of the module: the keyword parsers the traffic wrappers share, the lane
// load conversions, the result classes of the placements and the EN LM1 loads, and the module
// functions of lane weights and LM1 loads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "brq_analysis/traffic/carriageway.hpp"
#include "brq_analysis/traffic/degressivity.hpp"
#include "brq_analysis/traffic/lane_load.hpp"
#include "brq_analysis/traffic/lane_placement.hpp"
#include "brq_analysis/traffic/lm1_loads.hpp"
#include "brq_py/classes.hpp"

namespace brasquel {

// EN traffic class 1 … 6; TextError "EN 1991-2 traffic class must be 1, 2, 3 (EN/NA) or 4, 5, 6
// …" otherwise. Class 3 passes: whatever needs its factors refuses it.
brq_analysis::traffic::EurocodeClass eurocode_class(std::uint8_t number);

// The lane mode of a word, compared folded; TextError "unknown lane mode '{}'; …".
brq_analysis::traffic::LaneMode lane_mode_from(const std::string& word);

// The degressivity scheme of a word, compared folded; `en_class` needs `traffic_class`.
brq_analysis::traffic::DegressivityScheme degressivity_scheme(
    const std::string& word, brq_analysis::traffic::BridgeClass bridge_class,
    std::optional<brq_analysis::traffic::EurocodeClass> traffic_class);

// The weights a placement uses: the caller's as given without a scheme word; with one, the
// scheme's weights for `lanes` files, times the caller's element by element when given (TextError
// "supplied weights length {} does not match the lane count {}" when their lengths differ).
std::optional<std::vector<double>> resolve_traffic_weights(
    std::optional<std::vector<double>> weights, const std::optional<std::string>& scheme, std::uint64_t lanes,
    brq_analysis::traffic::BridgeClass bridge_class, std::optional<brq_analysis::traffic::EurocodeClass> traffic_class);

namespace convert {
// (udl, [(offset, load), …]) as an exact pair; no segments.
brq_analysis::traffic::LaneLoad lane_load(PyObject* object);
}  // namespace convert

namespace values {
// (udl, axles); the segments are dropped.
Ref lane_load(const brq_analysis::traffic::LaneLoad& load);
Ref lane_loads(const std::vector<brq_analysis::traffic::LaneLoad>& loads);
}  // namespace values

ClassDef& en_lm1_loads_class();         // holds a brq_analysis::traffic::EnLm1Loads
ClassDef& governing_placement_class();  // holds a brq_analysis::traffic::GoverningPlacement
ClassDef& en_lm1_placement_class();     // holds a brq_analysis::traffic::EnLm1Placement
ClassDef& lm3_placement_class();        // holds a brq_analysis::traffic::Lm3Placement
ClassDef& remanence_class();

PyMethodDef* degressivity_weights_function();
PyMethodDef* psi_frequent_function();
PyMethodDef* combine_lanes_function();
PyMethodDef* courbon_coefficient_function();
PyMethodDef* en_notional_lanes_function();
PyMethodDef* lm1_lane_loads_function();
PyMethodDef* lm1_lane_loads_from_alphas_function();
PyMethodDef* en_lm1_loads_function();

}  // namespace brasquel
