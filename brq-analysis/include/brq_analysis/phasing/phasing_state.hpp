// The accumulated state of a staging run and the operations the event handlers change it by:
// activation, tendon tensioning, jack and cable increments, support lookup, node placements,
// the hinge list and the hereditary force record.
//
// Every container whose order drives loads or sums is sorted; increments are solved through
// the run's PhasingCtx on the view of this state (view()).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brq_analysis/phasing/creep_kernels.hpp"
#include "brq_analysis/phasing/increment_context.hpp"
#include "brq_analysis/phasing/phase_event.hpp"
#include "brq_analysis/phasing/prestress_ledgers.hpp"
#include "brq_analysis/phasing/regime.hpp"
#include "brq_analysis/phasing/shared_state.hpp"
#include "brq_analysis/phasing/tendon_loads.hpp"

namespace brq_analysis::phasing {

// A node that entered through a placed activation and the frozen offset it was placed with.
struct PlacementRecord {
  Id node = 0;
  PlacementMode mode = PlacementMode::Rel;
  RepercussionRule rule = RepercussionRule::RigidLever;
  std::array<double, 6> offset{};  // dx, dy, dz, rx, ry, rz
  std::optional<Id> carrier;       // absent in Abs mode
  friend bool operator==(const PlacementRecord&, const PlacementRecord&) = default;
};

// One section swap and the bar's total local end values locked in at it.
struct SectionStage {
  Id bar = 0;
  Id old_section = 0;
  Id new_section = 0;
  double date = 0.0;
  std::array<double, 12> locked_f_local{};
  std::array<double, 12> locked_d_local{};
  friend bool operator==(const SectionStage&, const SectionStage&) = default;
};

// A staged hinge at one bar end: the rotations it releases and whether it was closed.
struct HingeRelease {
  bool ry = false;
  bool rz = false;
  bool closed = false;
  friend bool operator==(const HingeRelease&, const HingeRelease&) = default;
};

// The ledger a cable increment joins: S(G) or S(Po).
enum class CableLedger : std::uint8_t { Permanent, Prestress };

// A node's position in the model's node list and where it stands now: its model coordinates
// plus its accumulated translations.
struct AnchorPosition {
  std::size_t index = 0;
  brq_model::Vec3 at{};
};

struct PhasingSnapshot;

struct PhasingState {
  std::vector<LiveTendon> live_tendons;  // tensioning order
  CaseResult acc;                        // full model layout
  LabelledStates etats;
  std::vector<SectionStage> section_stages;
  PrestressLedgers ledgers;
  std::vector<RegimeStamp> regime_stamps;
  std::optional<HereditaryState> hereditary;  // volterra and kelvin_chain only
  std::set<Id> active_bars;
  std::set<Id> active_supports;
  std::map<Id, double> bar_t0;  // age origin of each activated bar, days
  std::map<Id, brq_model::Support> support_overrides;
  std::map<Id, Id> section_overrides;
  std::map<std::pair<Id, BarEnd>, HingeRelease> hinges;  // origin before extremity
  double date = 0.0;      // the clock, days
  double shr_prev = 0.0;  // the law's free shrinkage at `date`
  std::map<Id, PlacementRecord> placements;
  std::map<Id, double> active_cables;  // cable id → current L0
  AnalysisRegime regime = AnalysisRegime::Linear;

  // The zero state at the context's t0, with the hereditary state of its kernel.
  static PhasingState create(const PhasingCtx& ctx);

  // The state in canonical form with the fingerprints of the context's model and law (SAUVER).
  PhasingSnapshot to_snapshot(const PhasingCtx& ctx, const std::string& label) const;
  // The state a snapshot describes, once it is checked to fit the context's model: layout
  // lengths, bar order, canonical orders, section and cable references. Linear regime, no stamps,
  // no hereditary history; the bars the saved states solved on a varying section take it again
  // (the section in force at the save). Throws AnalysisError (the first failing check); the
  // fingerprints are the caller's to compare.
  static PhasingState from_snapshot(const PhasingCtx& ctx, const PhasingSnapshot& snapshot);

  // Bars not yet active enter stress-free with their clock at `date`; supports switch on. No solve.
  void activate(const PhasingCtx& ctx, std::span<const Id> bars, std::span<const Id> supports);

  // Jacks each tendon with its instantaneous losses, solves their loads as one increment into
  // `acc` and S(Po), then shortens the tendons tensioned before. A strand still on its bench is
  // tracked but loads nothing. Throws AnalysisError; earlier tendons of the list stay live.
  void tension(const PhasingCtx& ctx, std::span<const TendonWithLosses> tendons);

  // The hinges ascending by bar id, origin before extremity, closed ones included.
  std::vector<HingeEntry> hinge_ledger() const;
  // What an increment reads of this state; `hinges` is the ledger and must outlive the view.
  ActiveView view(const std::vector<HingeEntry>& hinges) const;

  // The override at an active support node, else the model's first record there. Throws
  // AnalysisError (PhasageInactiveSupport) for an inactive node or one without a record.
  brq_model::Support effective_support(const brq_model::Model& model, Id node) const;

  // Adds a solved increment onto `acc` and onto `ledger` (one of the three). Each increment is
  // finite; a sum that is not is refused, naming the increment by `increment_class` and the clock,
  // the state and the value (AnalysisError, Assembly overflow). The run is then to be dropped.
  void add_increment(const PhasingCtx& ctx, CaseResult& ledger, const CaseResult& inc,
                     std::string_view increment_class);

  // Imposes the given displacement increments at the support node as one increment into `acc`
  // and S(G), stamped "jack", then shortens the live tendons. Throws AnalysisError.
  void apply_jack_increment(const PhasingCtx& ctx, Id node, const brq_model::OptF6& disp);
  // Notes the first state-derived jack on a DOF with a prestress share.
  void mark_jack_invalidation(std::string_view event_text, Id node, bool prestress_share);

  // The gate of every cable event, on its cable ids in event order: the model has cables, the
  // list is not empty, each id is a model cable named once. Reads no state. Throws AnalysisError.
  static void check_cable_event(const PhasingCtx& ctx, std::span<const Id> ids);
  // One coupled cable increment without loads on this state's view, added to `acc` and to the
  // chosen ledger and stamped; then the cables take their new lengths (`updates`) and the live
  // tendons shorten under the increment. Throws AnalysisError; a failed solve changes nothing.
  void apply_cable_increment(const PhasingCtx& ctx, std::span<const cable_increment::CableSpec> specs,
                             std::span<const std::pair<Id, double>> updates, CableLedger ledger,
                             const char* increment_class);
  // Where a model node stands in the accumulated state; a node the model lacks is an internal
  // fault (std::logic_error).
  AnchorPosition anchor_position(const PhasingCtx& ctx, Id node) const;

  // End nodes of the active model bars, and the active support nodes.
  std::set<Id> active_structure_nodes(const PhasingCtx& ctx) const;

  // The placement of `node` levered from `carrier` (Rel) or at the theoretical geometry (Abs).
  // `earlier` holds the placements made before in the same event, or is null.
  PlacementRecord build_placement(const PhasingCtx& ctx, Id node, Id carrier,
                                  const std::map<Id, PlacementRecord>* earlier, bool abs,
                                  RepercussionRule rule) const;

  // Appends to each bar's history the change of its accumulated end forces since the last
  // record, dated `at`. Only on hereditary runs.
  void hereditary_record_diffs(double at);
};

enum class Redistribution : std::uint8_t { Skip, Apply };

// The solving pattern of the events: `loads` solved as one increment on the state's view (the
// linear increment, or the non-linear one under a non-linear regime), added
// to `acc` and to `ledger` (one of the state's three), stamped (class, regime) when there were
// loads, then, when asked, the elastic shortening of the live tendons under it. Throws
// AnalysisError; a failed solve changes nothing.
void solve_into(PhasingState& state, const PhasingCtx& ctx, CaseResult& ledger, std::vector<brq_model::Load> loads,
                const char* increment_class, Redistribution redistribution);

}  // namespace brq_analysis::phasing
