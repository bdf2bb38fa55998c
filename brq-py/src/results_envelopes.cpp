// `Results.eval_node_envelope` and `Results.eval_effort_envelope`: typed envelopes over the
// solved cases, sources named by load-case id.
#include "brq_py/envelopes.hpp"
#include "brq_py/results.hpp"

namespace brasquel {

namespace {

class EnvelopeEvaluationFailed : public TextError {
 public:
  using TextError::TextError;
};

Borrowed<brq_analysis::EnvelopeSpec> envelope_arg(const Args& a) {
  return a.with_note(0, [](PyObject* object) {
    return borrow_instance<brq_analysis::EnvelopeSpec>(object, envelope_class());
  });
}

constexpr Signature kEvalNodeEnvelope{"eval_node_envelope", {req("env")}};
Ref eval_node_envelope(ResultsBox& self, const Args& a) {
  SharedAccess access(self.flag);
  const Borrowed<brq_analysis::EnvelopeSpec> env = envelope_arg(a);
  auto result = brq_analysis::eval_node_envelope(self.value.results, *env);
  if (!result) {
    throw EnvelopeEvaluationFailed(
        "node envelope evaluation failed (a referenced case id is absent or the privileged "
        "component is not a displacement/reaction)");
  }
  return make_node_envelope(std::move(*result));
}

constexpr Signature kEvalEffortEnvelope{"eval_effort_envelope", {req("env")}};
Ref eval_effort_envelope(ResultsBox& self, const Args& a) {
  SharedAccess access(self.flag);
  const Borrowed<brq_analysis::EnvelopeSpec> env = envelope_arg(a);
  auto result = brq_analysis::eval_effort_envelope(self.value.results, *env);
  if (!result) {
    throw EnvelopeEvaluationFailed(
        "effort envelope evaluation failed (a referenced case id is absent or the privileged "
        "component is not an effort)");
  }
  return make_effort_envelope(std::move(*result));
}

constexpr const char* kEvalNodeEnvelopeDoc =
    "Evaluate a typed node (displacement / reaction) **envelope** over CHARG sources \u2014 returns a\n"
    "`NodeEnvelope` with per-node concomitant `(min, max)`. Sources are referenced by load-case id.";

constexpr const char* kEvalEffortEnvelopeDoc =
    "Evaluate a typed **effort** (bar-force) envelope over CHARG sources \u2014 returns an\n"
    "`EffortEnvelope` with per-bar concomitant `(min, max)` end forces.";

[[maybe_unused]] const bool node_registered = add_results_method([] {
  return method<PyResults, eval_node_envelope, kEvalNodeEnvelope>(kEvalNodeEnvelopeDoc);
});
[[maybe_unused]] const bool effort_registered = add_results_method([] {
  return method<PyResults, eval_effort_envelope, kEvalEffortEnvelope>(kEvalEffortEnvelopeDoc);
});

}  // namespace

}  // namespace brasquel
