// The analyses a deck runs and the structure each one read. The script builds the model as it
// stands at the end of the deck, so it cannot reproduce an analysis whose structure a later line
// changes: a value read from that analysis and the script's own answer would differ.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "brq_model/model.hpp"

namespace brq_st1::builder {

// The bars and supports a staging phase keeps active (every support of a kept node when empty).
struct ActiveParts {
  std::set<std::int64_t> bars;
  std::set<std::int64_t> supports;
};

// The structure a staging phase solves: the active bars, their end nodes and the supports on those
// nodes that are active; every section, material and option of the whole.
brq_model::ModelStructure active_structure(const brq_model::ModelStructure& whole, const ActiveParts& parts);

// Whether two structures give an analysis the same stiffness, masses and self-weight: option,
// nodes, bars, supports, cable elements and warping constants equal, and so are the section and
// material each bar names and the gravity of the self-weights.
bool same_analysed_structure(const brq_model::ModelStructure& a, const brq_model::ModelStructure& b);

class AnalysisWatch {
 public:
  using Handle = std::size_t;

  struct Analysis {
    std::string verb;                   // as the deck wrote it: "EXEC CHARG", "PHASAGE", ...
    std::size_t line = 0;               // deck line of the command that ran it
    std::optional<ActiveParts> part;    // a staging phase: what it kept
    std::optional<std::size_t> changed_on;  // deck line of the first later change of what it read
    bool read = false;                  // a RESU table, a GET or a script section reads its results
  };

  // An analysis run on deck line `line` over the structure as it now stands (`current`).
  Handle started(std::string verb, std::size_t line, const brq_model::ModelStructure& current,
                 std::optional<ActiveParts> part = std::nullopt);
  // The structure after a command that may have changed it: each watched analysis whose structure
  // differs becomes changed on deck line `line`.
  struct Comparison {
    bool changed = false;             // the structure differs from the one last compared
    std::vector<Handle> read_before;  // analyses changed now whose results were already read
  };
  Comparison compare(const brq_model::ModelStructure& current, std::size_t line);
  // Marks `h` read; true when its structure was changed before.
  bool read(Handle h);
  // Some analysis still reads the structure as it stands.
  bool watching() const { return snapshot_.has_value(); }
  const Analysis& analysis(Handle h) const { return analyses_[h]; }

 private:
  std::vector<Analysis> analyses_;
  std::vector<Handle> unchanged_;                   // analyses whose structure is still the current one
  std::optional<brq_model::ModelStructure> snapshot_;  // that structure, while there are any
};

}  // namespace brq_st1::builder
