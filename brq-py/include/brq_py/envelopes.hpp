// Typed combination and envelope definitions, and the node and effort envelope results.
#pragma once

#include "brq_analysis/results/resultdb.hpp"
#include "brq_analysis/envelope/typed_envelope.hpp"
#include "brq_py/classes.hpp"

namespace brasquel {

ClassDef& combination_class();
ClassDef& envelope_class();
ClassDef& node_envelope_class();
ClassDef& effort_envelope_class();

// New result objects (the classes have no Python constructor).
Ref make_node_envelope(brq_analysis::NodeEnvelopeResult result);
Ref make_effort_envelope(brq_analysis::EffortEnvelopeResult result);

}  // namespace brasquel
