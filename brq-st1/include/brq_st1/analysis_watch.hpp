// The analyses a deck runs and the structure each one read. The script builds the model as it
// stands at the end of the deck, so it cannot reproduce an analysis whose structure a later line
// changes: a value read from that analysis and the script's own answer would differ.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "brq_model/builder.hpp"
#include "brq_model/model.hpp"
#include "brq_st1/edited_model.hpp"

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

// What a staging phase read of the structure, by id: its active bars, their end nodes and the
// supports it keeps on them, the sections and materials those bars name (each absent where the
// model had none), and what every analysis reads of the whole (option, cable elements, warping
// constants, self-weight gravity).
struct PhaseStructure {
  std::map<brq_model::Id, std::optional<brq_model::Bar>> bars;
  std::map<brq_model::Id, std::optional<brq_model::Node>> nodes;
  std::map<brq_model::Id, std::optional<brq_model::Support>> supports;  // by node
  std::map<brq_model::Id, std::optional<brq_model::Section>> sections;
  std::map<brq_model::Id, std::optional<brq_model::Material>> materials;
  std::vector<brq_model::CableElement> cable_elements;
  std::vector<brq_model::WarpingSection> warping_sections;
  brq_model::AnalysisOption option = brq_model::AnalysisOption::Spatiale;
  std::optional<double> gravity;  // the self-weight gravity and whether the materials agree on it
  bool gravity_agrees = true;
};

// The part `parts` of the structure as it now stands, found by id.
PhaseStructure phase_structure(brq_model::ModelBuilder& current, const ActiveParts& parts);

// Whether the structure as it now stands differs from what a phase read (`read`), knowing that
// only the records in `edits` may have changed since it last did not: the cost follows the edits,
// not the model, so a phase stays cheap to watch while the deck builds the rest around it.
bool phase_changed(const PhaseStructure& read, brq_model::ModelBuilder& current, const ModelEdits& edits);

class AnalysisWatch {
 public:
  using Handle = std::size_t;

  // What stands for an analysis: a command that runs one, or a print with none before it, which
  // shows the model as it stands at the print.
  enum class Origin : std::uint8_t { Command, Print };

  struct Analysis {
    std::string verb;                   // as the deck wrote it: "EXEC CHARG", "PHASAGE", ...
    std::size_t line = 0;               // deck line of the command that ran it
    std::optional<std::size_t> changed_on;  // deck line of the first later change of what it read
    bool read_by_script = false;        // the script prints its results from its own analysis
    bool kept_read = false;             // a strict table or GET printed its results before any change
    Origin origin = Origin::Command;
  };

  // Who reads an analysis's results. A strict table or GET reads what the command kept, as the
  // model stood at it: a change after the read leaves its values right. The script reads its own
  // analysis of the model as it stands at the end of the deck: any change after the command does not.
  enum class Reader { Kept, Script };

  // An analysis run on deck line `line` over the structure as it now stands (`current`); a staging
  // phase reads only the `part` it keeps active.
  Handle started(std::string verb, std::size_t line, EditedModel& current,
                 std::optional<ActiveParts> part = std::nullopt, Origin origin = Origin::Command);
  // The structure after a command that may have changed it: each watched analysis whose structure
  // differs becomes changed on deck line `line`. Takes the model's edits.
  struct Comparison {
    bool changed = false;             // some watched analysis became changed now
    std::vector<Handle> read_before;  // analyses changed now whose results the script reads
  };
  Comparison compare(EditedModel& current, std::size_t line);
  // Marks `h` read by `reader`; true when its structure was changed before. A kept read that
  // `printed` none of its values (a table listing only modes the analysis does not have) asks
  // for the results without showing them.
  bool read(Handle h, Reader reader, bool printed = true);
  // Some analysis still reads the structure as it stands.
  bool watching() const { return snapshot_.has_value() || !phases_.empty(); }
  const Analysis& analysis(Handle h) const { return analyses_[h]; }

 private:
  void mark_changed(Handle h, std::size_t line, Comparison& out);

  struct WatchedPhase {
    Handle analysis;
    PhaseStructure read;
  };
  std::vector<Analysis> analyses_;
  std::vector<Handle> unchanged_;                      // whole-structure analyses still current
  std::optional<brq_model::ModelStructure> snapshot_;  // the structure they read, while there are any
  std::vector<WatchedPhase> phases_;                   // phases whose part is still what they read
};

}  // namespace brq_st1::builder
