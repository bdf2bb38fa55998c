// `Results.eval_node_envelope` and `Results.eval_effort_envelope`: typed envelopes over the
// solved cases, sources named by load-case id. Extremes that pass the largest double are refused
// behind the envelope's id.
#include "brq_model/number_text.hpp"
#include "brq_py/engine_errors.hpp"
#include "brq_py/envelopes.hpp"
#include "brq_py/results.hpp"

namespace brasquel {

namespace {

using brq_analysis::EnvelopeSpec;
// Adds two methods to `Results`, one for node envelopes and one for effort envelopes. Each takes
// an `EnvelopeSpec` instance through the shared `kEnv` argument and runs the matching engine
// evaluator on the held results. The result is wrapped as a `NodeEnvelope` or an `EffortEnvelope`.
// Both methods give `engine_call` a prefix that carries the envelope's id, and both turn an empty
// engine result into a single `TextError` that lists the two possible causes.
constexpr auto kEnv = instance<EnvelopeSpec, envelope_class>("env");

Ref eval_node_envelope(const PyResults& self, const Borrowed<EnvelopeSpec>& env) {
  // The prefix is built before the call, so an envelope with id 4 gives the prefix "node envelope
  // 4: ".
  auto result = engine_call<brq_analysis::CombinationOverflow>(
      brq_model::fmt("node envelope {}: ", env->id), [&] { return brq_analysis::eval_node_envelope(self.results, *env); });
  // The engine returns no detail with an empty result, so the message names both causes: a missing
  // case id, or a wrong kind of privileged component.
  if (!result) {
    throw TextError(
        "node envelope evaluation failed (a referenced case id is absent or the privileged "
        "component is not a displacement/reaction)");
  }
  return make_node_envelope(std::move(*result));
}
constexpr Method kEvalNodeEnvelope{
    Sig{"eval_node_envelope", kEnv}, &eval_node_envelope,
    "Evaluate a typed node (displacement / reaction) **envelope** over CHARG sources \u2014 returns a\n"
    "`NodeEnvelope` with per-node concomitant `(min, max)`. Sources are referenced by load-case id."};

Ref eval_effort_envelope(const PyResults& self, const Borrowed<EnvelopeSpec>& env) {
  // Same shape as the node case, with the "effort envelope" prefix and the effort evaluator.
  auto result = engine_call<brq_analysis::CombinationOverflow>(brq_model::fmt("effort envelope {}: ", env->id), [&] {
    return brq_analysis::eval_effort_envelope(self.results, *env);
  });
  if (!result) {
    throw TextError(
        "effort envelope evaluation failed (a referenced case id is absent or the privileged "
        "component is not an effort)");
  }
  return make_effort_envelope(std::move(*result));
}
constexpr Method kEvalEffortEnvelope{
    Sig{"eval_effort_envelope", kEnv}, &eval_effort_envelope,
    "Evaluate a typed **effort** (bar-force) envelope over CHARG sources \u2014 returns an\n"
    "`EffortEnvelope` with per-bar concomitant `(min, max)` end forces."};

}  // namespace

// Both methods are readers; neither changes the held results.
std::vector<PyMethodDef> results_envelope_methods() {
  return {reader<PyResults, kEvalNodeEnvelope>(), reader<PyResults, kEvalEffortEnvelope>()};
}

}  // namespace brasquel
