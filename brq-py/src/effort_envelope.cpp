// `EffortEnvelope`: a read-only bar-effort envelope result with concomitant end forces.
#include <array>
#include <span>

#include "brq_analysis/results/id_positions.hpp"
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

// The envelope and the positions of its bars' entries.
struct PyEffortEnvelope {
  EffortEnvelopeResult value;
  brq_analysis::IdPositions bars;
};

Ref at(const PyEffortEnvelope& self, std::int64_t bar) {
  const std::optional<std::size_t> k = self.bars.find(bar);
  if (!k) throw TextError(brq_model::fmt("bar {} not in envelope", bar));
  const EffortEnvelopeEntry& entry = self.value.entries[*k];
  return values::tuple(end_pair(entry.min), end_pair(entry.max));
}
constexpr Method kAt{
    Sig{"at", i64("bar_id")}, &at,
    "Concomitant `(min, max)` end forces at a bar, each as `[origin[6], extremity[6]]`."};

Ref bar_ids(const PyEffortEnvelope& self) {
  return values::list_of(self.value.entries,
                         [](const EffortEnvelopeEntry& entry) { return values::i64(entry.bar); });
}
constexpr Method kBarIds{Sig{"bar_ids"}, &bar_ids, "The bar ids covered."};

ClassSpec effort_envelope_spec() {
  return {.name = "EffortEnvelope",
          .doc = "A bar-effort envelope result (`brasquel.EffortEnvelope`) with concomitant end forces.",
          .methods = {reader<PyEffortEnvelope, kAt>(), reader<PyEffortEnvelope, kBarIds>()}};
}

}  // namespace

ClassDef& effort_envelope_class() {
  return class_def<PyEffortEnvelope, effort_envelope_spec>();
}

Ref make_effort_envelope(brq_analysis::EffortEnvelopeResult result) {
  brq_analysis::IdPositions bars =
      brq_analysis::IdPositions::of(result.entries, [](const EffortEnvelopeEntry& entry) { return entry.bar; });
  return make_instance(effort_envelope_class(), PyEffortEnvelope{std::move(result), std::move(bars)});
}

}  // namespace brasquel
