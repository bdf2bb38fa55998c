// A reference to one result source: its kind and the id of the referenced entity.
#pragma once

#include <cstdint>

namespace brq_analysis {

// Tags are the keys of the result database; the words are those of the Python word parser.
enum class ResultKind : std::uint8_t {
  Case = 0,        // "case": a load case, by its load-case id
  Comb = 1,        // "comb": a combination
  Env = 2,         // "env": another envelope
  Etat = 3,        // "etat": a labelled staging state
  Phasage = 4,     // "phasage": a staging result
  Spectre = 5,     // "spectre": a spectral result
  Historique = 6,  // "historique": a time-history result
};

struct ResultRef {
  ResultKind kind = ResultKind::Case;
  std::int64_t id = 0;  // passed through unchanged, never looked up here
  friend bool operator==(const ResultRef&, const ResultRef&) = default;
};

}  // namespace brq_analysis
