// The end-of-deck closing: what is still open or pending when the deck ends, in a fixed order.
#include <array>

#include "brq_model/number_text.hpp"
#include "brq_st1/builder.hpp"

namespace brq_st1::builder {

namespace {

using Step = void (*)(Builder&);

void fail_incomplete_el(Builder& b) {
  if (!b.pending_el) return;
  throw BuildError::malformed(
      "appui-el", brq_model::fmt("APPUI ... EL stiffness incomplete at end of deck: expected {} terms, got {}",
                                 b.pending_el->needed, b.pending_el->terms.size()));
}

// A deferred block without FIN skipped the rest of the deck: say so in the script.
void note_unclosed_skip(Builder& b) {
  if (!b.open_skip) return;
  b.record_note(brq_model::fmt("{} block opened on line {} has no FIN -- every command after it was skipped",
                               b.open_skip->verb, b.open_skip->line));
  b.open_skip.reset();
  b.skip_block = false;
}

void flush_var(Builder& b) { b.flush_pending_var(); }
void flush_pse(Builder& b) { b.flush_pending_cara_pse(); }
void flush_cara(Builder& b) { b.flush_pending_cara_plain(); }

// Later blocks insert their closing steps at their place in this list.
constexpr std::array<Step, 5> kEndSteps{flush_var, flush_pse, flush_cara, fail_incomplete_el, note_unclosed_skip};

}  // namespace

void Builder::close_deck() {
  for (const Step step : kEndSteps) step(*this);
}

}  // namespace brq_st1::builder
