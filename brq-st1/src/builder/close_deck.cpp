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
void close_spectre(Builder& b) { b.finish_spectre(); }
// A response with its spectrum is recorded as at FIN; one without is dropped, with a note.
void close_response(Builder& b) {
  if (b.open_response && !b.open_response->has_spectre) {
    b.record_note(brq_model::fmt("SPECTRE {} REPONSE is still open at the end of the deck without a SPECTRE reference "
                                 "-- discarded",
                                 b.open_response->def.id));
    b.open_response.reset();
  }
  b.finish_resp();
}
void close_damping(Builder& b) { b.finish_damping(); }
void close_accelerogram(Builder& b) { b.finish_accelerogram(); }
void close_resu_view(Builder& b) { b.close_resu_view(); }
void close_env(Builder& b) { b.finish_env(); }
void close_materiau(Builder& b) {
  b.flush_materiau();
  b.flush_prec();
  b.finish_cable();
}
void close_phasage(Builder& b) { b.flush_phasage(); }
void close_exposition(Builder& b) {
  b.finish_exposition();
  b.finish_tablier();
}
// Closed as at FIN, before the armature links, so a section closed here still takes its link.
void close_fire_blocks(Builder& b) {
  b.finish_section();
  b.finish_acier();
  b.finish_armature();
  b.finish_feu();
  b.finish_incendie();
}
void link_armatures(Builder& b) { b.apply_armature_links(); }
// A strict RESU block without FIN prints its tables as at FIN; its errors fail the run.
void close_resu(Builder& b) { b.finish_resu(); }
// The structure the script builds is complete here (the reference check only leaves out what it
// notes): the analyses the script's sections reproduce are read against it.
void settle_analyses(Builder& b) { b.settle_analyses(); }
void flush_pse(Builder& b) { b.flush_pending_cara_pse(); }
void flush_cara(Builder& b) { b.flush_pending_cara_plain(); }
void check_references(Builder& b) { b.check_references(); }
// After the reference check, which may drop bars: the model the script builds is whole.
void check_resu_ids(Builder& b) { b.check_resu_view_ids(); }

// Later blocks insert their closing steps at their place in this list.
constexpr std::array<Step, 20> kEndSteps{flush_var,          flush_pse,          flush_cara,       fail_incomplete_el,
                                          close_spectre,      close_response,     close_damping,    close_accelerogram,
                                          close_resu_view,    close_env,          close_materiau,   close_phasage,
                                          close_exposition,   close_fire_blocks,  link_armatures,   close_resu,
                                          settle_analyses,    note_unclosed_skip, check_references, check_resu_ids};

}  // namespace

void Builder::close_deck() {
  for (const Step step : kEndSteps) step(*this);
}

}  // namespace brq_st1::builder
