// The `Carriageway` class: a carriageway over deck-line bars with its lane division. Made only by
// `Model.add_carriageway`; independent of the model once made.
#pragma once

#include <vector>

#include "brq_analysis/traffic/carriageway.hpp"
#include "brq_py/classes.hpp"

namespace brasquel {

struct PyCarriageway {
  brq_analysis::traffic::Carriageway carriageway;
};

ClassDef& carriageway_class();

// The width of each lane, in lane order.
std::vector<double> lane_widths_of(const PyCarriageway& self);

}  // namespace brasquel
