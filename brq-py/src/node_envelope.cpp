// `NodeEnvelope`: a read-only node displacement / reaction envelope result.
#include "brq_model/number_text.hpp"
#include "brq_py/envelopes.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_analysis::NodeEnvelopeEntry;
using brq_analysis::NodeEnvelopeResult;
using ResultBox = Box<NodeEnvelopeResult>;

class NodeNotInEnvelope : public TextError {
 public:
  using TextError::TextError;
};

constexpr Signature kAt{"at", {req("node_id")}};
Ref at(ResultBox& self, const Args& a) {
  SharedAccess access(self.flag);
  const std::int64_t node = a.i64(0);
  for (const NodeEnvelopeEntry& entry : self.value.entries) {
    if (entry.node == node) return values::tuple(values::f64_list(entry.min), values::f64_list(entry.max));
  }
  throw NodeNotInEnvelope(brq_model::fmt("node {} not in envelope", node));
}

constexpr Signature kNodeIds{"node_ids", {}};
Ref node_ids(ResultBox& self, const Args& /*a*/) {
  SharedAccess access(self.flag);
  return values::list_of(self.value.entries,
                         [](const NodeEnvelopeEntry& entry) { return values::i64(entry.node); });
}

PyMethodDef* node_envelope_methods() {
  static PyMethodDef table[] = {
      method<NodeEnvelopeResult, at, kAt>("`(min[6], max[6])` at a node."),
      method<NodeEnvelopeResult, node_ids, kNodeIds>("The node ids covered."),
      PyMethodDef{nullptr, nullptr, 0, nullptr},
  };
  return table;
}

void describe_node_envelope(std::vector<PyType_Slot>& slots, PyType_Spec& spec) {
  describe_box<NodeEnvelopeResult>(
      slots, spec, "A node-displacement / reaction envelope result (`brasquel.NodeEnvelope`).");
  slots.push_back({Py_tp_methods, node_envelope_methods()});
}

}  // namespace

ClassDef& node_envelope_class() {
  static ClassDef def{"NodeEnvelope", false, &describe_node_envelope};
  return def;
}

Ref make_node_envelope(brq_analysis::NodeEnvelopeResult result) {
  return make_instance(node_envelope_class(), std::move(result));
}

}  // namespace brasquel
