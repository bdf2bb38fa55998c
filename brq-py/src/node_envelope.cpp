// `NodeEnvelope`: a read-only node displacement / reaction envelope result.
#include "brq_analysis/results/id_positions.hpp"
#include "brq_model/number_text.hpp"
#include "brq_py/envelopes.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_analysis::NodeEnvelopeEntry;
using brq_analysis::NodeEnvelopeResult;

// The envelope and the positions of its nodes' entries.
struct PyNodeEnvelope {
  NodeEnvelopeResult value;
  // Built once from the entries when the object is made, so `at` finds a node's entry without
  // scanning the entry list.
  brq_analysis::IdPositions nodes;
};

// Looks up the entry position of the node, then returns its six minima and six maxima as two
// lists.
Ref at(const PyNodeEnvelope& self, std::int64_t node) {
  const std::optional<std::size_t> k = self.nodes.find(node);
  // A node with no entry in the envelope raises a TextError instead of returning zeros.
  if (!k) throw TextError(brq_model::fmt("node {} not in envelope", node));
  const NodeEnvelopeEntry& entry = self.value.entries[*k];
  return values::tuple(values::f64_list(entry.min), values::f64_list(entry.max));
}
constexpr Method kAt{Sig{"at", i64("node_id")}, &at, "`(min[6], max[6])` at a node."};

// Ids are listed in the order the entries are stored.
Ref node_ids(const PyNodeEnvelope& self) {
  return values::list_of(self.value.entries,
                         [](const NodeEnvelopeEntry& entry) { return values::i64(entry.node); });
}
constexpr Method kNodeIds{Sig{"node_ids"}, &node_ids, "The node ids covered."};

ClassSpec node_envelope_spec() {
  return {.name = "NodeEnvelope",
          .doc = "A node-displacement / reaction envelope result (`brasquel.NodeEnvelope`).",
          .methods = {reader<PyNodeEnvelope, kAt>(), reader<PyNodeEnvelope, kNodeIds>()}};
}

}  // namespace

ClassDef& node_envelope_class() { return class_def<PyNodeEnvelope, node_envelope_spec>(); }

Ref make_node_envelope(brq_analysis::NodeEnvelopeResult result) {
  // The index is built before `result` is moved into the instance, while the entries are still
  // readable here.
  brq_analysis::IdPositions nodes =
      brq_analysis::IdPositions::of(result.entries, [](const NodeEnvelopeEntry& entry) { return entry.node; });
  return make_instance(node_envelope_class(), PyNodeEnvelope{std::move(result), std::move(nodes)});
}

}  // namespace brasquel
