// The diagonal of the axis-aligned box around a model's reference node coordinates: the length
// scale that relative displacement and deviation tolerances are taken against.
#pragma once

#include <span>

#include "brq_model/model.hpp"

namespace brq_analysis::nonlinear {

// 0 for no node.
double node_box_diagonal(std::span<const brq_model::Node> nodes);

// max(1, node_box_diagonal): the span scale of the form-finding and camber tolerances.
double span_scale(std::span<const brq_model::Node> nodes);

}  // namespace brq_analysis::nonlinear
