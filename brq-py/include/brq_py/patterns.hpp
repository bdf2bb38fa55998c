// The Python forms of the load patterns every longitudinal and surface placement takes: axles
// `(offset, load)`, segments `(start, length, total)`, wheels `(dx, dy, load)`, each an exact
// tuple of numbers, and the pattern tuple `(axles, segments)` that models are returned as.
#pragma once

#include <vector>

#include "brq_analysis/fascicule61/convoy_pattern.hpp"
#include "brq_analysis/influence/influence_surface.hpp"
#include "brq_py/python.hpp"
#include "brq_py/ref.hpp"

namespace brasquel {

namespace convert {
std::vector<brq_analysis::Axle> axle_list(PyObject* object);
std::vector<brq_analysis::fascicule61::PatternSegment> segment_list(PyObject* object);
std::vector<brq_analysis::Wheel> wheel_list(PyObject* object);
}  // namespace convert

// The engine pattern of converted axles and segments.
brq_analysis::fascicule61::ConvoyPattern make_pattern(std::vector<brq_analysis::Axle> axles,
                                                      std::vector<brq_analysis::fascicule61::PatternSegment> segments);

namespace values {
Ref axle_list(const std::vector<brq_analysis::Axle>& axles);
Ref segment_list(const std::vector<brq_analysis::fascicule61::PatternSegment>& segments);
Ref wheel_list(const std::vector<brq_analysis::Wheel>& wheels);
// `(axles, segments)` as two new lists.
Ref pattern(const brq_analysis::fascicule61::ConvoyPattern& pattern);
}  // namespace values

}  // namespace brasquel
