// The commands the lenient mode leaves for the user: a note each, and the blocks they head skipped.
#include <array>
#include <utility>

#include "brq_st1/ascii.hpp"
#include "brq_st1/builder.hpp"

namespace brq_st1::builder {

namespace {

// Holds the verbs the lenient mode does not convert, each with the note recorded for it.
// take_deferred looks a verb up, records its note and decides how much input to skip after it.
// MAT, SURCH, MASSE and CONTRG skip the block they head, and DESS and ETUDE set skip_drawing.
// LISTER only records its note.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kDeferred{{
    {"mat", "MAT block (time-dependent material RETRAIT/FLUAGE/...) deferred -- set via the brasquel material API (P4)."},
    {"surch", "SURCH (live-load / traffic) deferred -- not auto-converted; add the surcharge load(s) via the brasquel "
              "traffic API (P2/P4)."},
    {"masse", "MASSE PROPRE (modal self-mass) -- brasquel modal_analysis() uses the CONSISTENT mass matrix from the "
              "material density rho (= RO/g_dyn), which is better math than the legacy solver's lumped "
              "translation-only default (feature parity, not implementation parity). Per-bar mass selection and SUP "
              "UNI/LIN/PARABOL added linear mass are not yet mapped (a later commit)."},
    {"contrg", "CONTRG (generalized-stress observable) deferred -- it selects result components (N/MY/...) for a "
               "RESU/HISTORIQUE table, not a model object; recover with the brasquel Results bar-force accessors at "
               "the abscissae you need."},
    {"dess", "DESS (post-processing graphics: GEOM/COUL/DEPLA/PRESS drawing directives) deferred -- the converter "
             "produces no drawings; visualize the solved model with the brasquel viewer / your own plotting from the "
             "Results accessors."},
    {"etude", "ETUDE (study sections) deferred -- recover with Results.bar_force_at(...) at the abscissae you need."},
    {"lister", "LISTER (per-mode damping / spectrum listing) deferred -- inspect the brasquel ModalResult accessors "
               "(frequencies/periods/average_modal_damping) instead."},
}};

}  // namespace

// A verb counts as deferred when the table gives it a note; every entry's note is non-empty.
bool is_deferred_verb(std::string_view lower_word) { return !deferred_note(lower_word).empty(); }

// These four verbs head blocks, so their body must be skipped as a whole.
bool is_deferred_block_verb(std::string_view w) { return w == "mat" || w == "surch" || w == "masse" || w == "contrg"; }

// Linear search that expects a lowercase word; any other word gives an empty view.
std::string_view deferred_note(std::string_view lower_word) {
  for (const auto& [verb, note] : kDeferred)
    if (verb == lower_word) return note;
  return {};
}

bool Builder::take_deferred(std::string_view word) {
  const auto note = deferred_note(word);
  if (note.empty()) return false;
  record_note(std::string(note));
  if (is_deferred_block_verb(word)) {
    skip_block = true;
    open_skip = SkippedBlock{upper_ascii(word), deck_line(line.value_or(1))};
  } else if (word == "dess" || word == "etude") {
    skip_drawing = true;
  }
  return true;
}

}  // namespace brq_st1::builder
