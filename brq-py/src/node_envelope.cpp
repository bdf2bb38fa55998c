// `NodeEnvelope`: a read-only node displacement / reaction envelope result.
#include "brq_model/number_text.hpp"
#include "brq_py/envelopes.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_analysis::NodeEnvelopeEntry;
using brq_analysis::NodeEnvelopeResult;

Ref at(const NodeEnvelopeResult& self, std::int64_t node) {
  for (const NodeEnvelopeEntry& entry : self.entries) {
    if (entry.node == node) {
      return values::tuple(values::f64_list(entry.min), values::f64_list(entry.max));
    }
  }
  throw TextError(brq_model::fmt("node {} not in envelope", node));
}
constexpr Method kAt{Sig{"at", i64("node_id")}, &at, "`(min[6], max[6])` at a node."};

Ref node_ids(const NodeEnvelopeResult& self) {
  return values::list_of(self.entries,
                         [](const NodeEnvelopeEntry& entry) { return values::i64(entry.node); });
}
constexpr Method kNodeIds{Sig{"node_ids"}, &node_ids, "The node ids covered."};

ClassSpec node_envelope_spec() {
  return {.name = "NodeEnvelope",
          .doc = "A node-displacement / reaction envelope result (`brasquel.NodeEnvelope`).",
          .methods = {reader<NodeEnvelopeResult, kAt>(), reader<NodeEnvelopeResult, kNodeIds>()}};
}

}  // namespace

ClassDef& node_envelope_class() { return class_def<NodeEnvelopeResult, node_envelope_spec>(); }

Ref make_node_envelope(brq_analysis::NodeEnvelopeResult result) {
  return make_instance(node_envelope_class(), std::move(result));
}

}  // namespace brasquel
