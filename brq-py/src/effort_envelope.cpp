// `EffortEnvelope`: a read-only bar-effort envelope result with concomitant end forces.
#include <array>
#include <span>

#include "brq_model/number_text.hpp"
#include "brq_py/envelopes.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_analysis::EffortEnvelopeEntry;
using brq_analysis::EffortEnvelopeResult;
using ResultBox = Box<EffortEnvelopeResult>;

class BarNotInEnvelope : public TextError {
 public:
  using TextError::TextError;
};

// (origin[6], extremity[6]) of one state's 12 end forces.
Ref end_pair(const std::array<double, 12>& forces) {
  const std::span<const double, 12> all(forces);
  return values::tuple(values::f64_list(all.first<6>()), values::f64_list(all.last<6>()));
}

constexpr Signature kAt{"at", {req("bar_id")}};
Ref at(ResultBox& self, const Args& a) {
  SharedAccess access(self.flag);
  const std::int64_t bar = a.i64(0);
  for (const EffortEnvelopeEntry& entry : self.value.entries) {
    if (entry.bar == bar) return values::tuple(end_pair(entry.min), end_pair(entry.max));
  }
  throw BarNotInEnvelope(brq_model::fmt("bar {} not in envelope", bar));
}

constexpr Signature kBarIds{"bar_ids", {}};
Ref bar_ids(ResultBox& self, const Args& /*a*/) {
  SharedAccess access(self.flag);
  return values::list_of(self.value.entries,
                         [](const EffortEnvelopeEntry& entry) { return values::i64(entry.bar); });
}

PyMethodDef* effort_envelope_methods() {
  static PyMethodDef table[] = {
      method<EffortEnvelopeResult, at, kAt>(
          "Concomitant `(min, max)` end forces at a bar, each as `[origin[6], extremity[6]]`."),
      method<EffortEnvelopeResult, bar_ids, kBarIds>("The bar ids covered."),
      PyMethodDef{nullptr, nullptr, 0, nullptr},
  };
  return table;
}

void describe_effort_envelope(std::vector<PyType_Slot>& slots, PyType_Spec& spec) {
  describe_box<EffortEnvelopeResult>(
      slots, spec,
      "A bar-effort envelope result (`brasquel.EffortEnvelope`) with concomitant end forces.");
  slots.push_back({Py_tp_methods, effort_envelope_methods()});
}

}  // namespace

ClassDef& effort_envelope_class() {
  static ClassDef def{"EffortEnvelope", false, &describe_effort_envelope};
  return def;
}

Ref make_effort_envelope(brq_analysis::EffortEnvelopeResult result) {
  return make_instance(effort_envelope_class(), std::move(result));
}

}  // namespace brasquel
