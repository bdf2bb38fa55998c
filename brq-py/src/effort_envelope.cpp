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
// (origin[6], extremity[6]) of one state's 12 end forces.
Ref end_pair(const std::array<double, 12>& forces) {
  const std::span<const double, 12> all(forces);
  return values::tuple(values::f64_list(all.first<6>()), values::f64_list(all.last<6>()));
}

Ref at(const EffortEnvelopeResult& self, std::int64_t bar) {
  for (const EffortEnvelopeEntry& entry : self.entries) {
    if (entry.bar == bar) return values::tuple(end_pair(entry.min), end_pair(entry.max));
  }
  throw TextError(brq_model::fmt("bar {} not in envelope", bar));
}
constexpr Method kAt{
    Sig{"at", i64("bar_id")}, &at,
    "Concomitant `(min, max)` end forces at a bar, each as `[origin[6], extremity[6]]`."};

Ref bar_ids(const EffortEnvelopeResult& self) {
  return values::list_of(self.entries,
                         [](const EffortEnvelopeEntry& entry) { return values::i64(entry.bar); });
}
constexpr Method kBarIds{Sig{"bar_ids"}, &bar_ids, "The bar ids covered."};

ClassSpec effort_envelope_spec() {
  return {.name = "EffortEnvelope",
          .doc = "A bar-effort envelope result (`brasquel.EffortEnvelope`) with concomitant end forces.",
          .methods = {reader<EffortEnvelopeResult, kAt>(),
                      reader<EffortEnvelopeResult, kBarIds>()}};
}

}  // namespace

ClassDef& effort_envelope_class() {
  return class_def<EffortEnvelopeResult, effort_envelope_spec>();
}

Ref make_effort_envelope(brq_analysis::EffortEnvelopeResult result) {
  return make_instance(effort_envelope_class(), std::move(result));
}

}  // namespace brasquel
