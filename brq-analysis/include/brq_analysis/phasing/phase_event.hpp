// The events of a staging timeline: one variant per kind of construction step, in the fixed
// declaration order, each owning its payload exactly as the timeline builder filled it. Nothing
// is range-checked here; the run checks every event when it applies it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "brq_analysis/phasing/regime.hpp"
#include "brq_analysis/phasing/tendon_loads.hpp"
#include "brq_analysis/results/bar_end.hpp"
#include "brq_model/model.hpp"

namespace brq_analysis::phasing {

// The explicit values fix each enumerator's number, so inserting or reordering enumerators here or
// in the two enums below changes the numbers of the ones after it.
enum class JackMode : std::uint8_t { Absolu = 0, Relatif = 1, Fois = 2 };
enum class PlacementMode : std::uint8_t { Rel = 0, Abs = 1 };
enum class RepercussionRule : std::uint8_t { RigidLever = 0, PcpCompat = 1 };
// H: horizontal tension; T: end tension at end 0 ("t1") or 1 ("t2"); L0: unstrained length.
enum class TensionOrderKind : std::uint8_t { H = 0, T = 1, L0 = 2 };

// One order on one cable. The defaulted equality also compares `end`, so two H orders that differ
// only in an unused `end` compare unequal.
struct TensionOrder {
  Id cable = 0;
  TensionOrderKind kind = TensionOrderKind::H;
  std::uint8_t end = 0;  // meaningful for T only
  double value = 0.0;
  friend bool operator==(const TensionOrder&, const TensionOrder&) = default;
};

// Pairs a tendon with its losses. PrestressLosses carries a list of these, while Prestress carries
// bare tendons.
struct TendonWithLosses {
  Tendon tendon;
  TendonLosses losses;
  friend bool operator==(const TendonWithLosses&, const TendonWithLosses&) = default;
};

namespace event {

// Both lists may be empty. Nothing here removes duplicate ids or ids of bars or supports that are
// already active.
struct Activate {
  std::vector<Id> bars;
  std::vector<Id> supports;
  friend bool operator==(const Activate&, const Activate&) = default;
};
struct Deactivate {
  std::vector<Id> bars;
  std::vector<Id> supports;
  friend bool operator==(const Deactivate&, const Deactivate&) = default;
};
struct Charg {
  std::vector<brq_model::Load> loads;
  friend bool operator==(const Charg&, const Charg&) = default;
};
struct Prestress {
  std::vector<Tendon> tendons;
  friend bool operator==(const Prestress&, const Prestress&) = default;
};
struct PrestressLosses {
  std::vector<TendonWithLosses> tendons;
  friend bool operator==(const PrestressLosses&, const PrestressLosses&) = default;
};
// One ratio applies to every listed bar.
struct PrestressLossRatio {
  std::vector<Id> bars;
  double ratio = 0.0;
  friend bool operator==(const PrestressLossRatio&, const PrestressLossRatio&) = default;
};
struct Detension {
  std::vector<Id> bars;
  friend bool operator==(const Detension&, const Detension&) = default;
};
struct Grout {
  std::vector<Id> bars;
  friend bool operator==(const Grout&, const Grout&) = default;
};
struct ReleaseBench {
  std::vector<Id> bars;
  friend bool operator==(const ReleaseBench&, const ReleaseBench&) = default;
};
// The clock moves to `t`. PhasingState keeps the clock in `date`, also in days.
struct Date {
  double t = 0.0;  // days
  friend bool operator==(const Date&, const Date&) = default;
};
struct Etat {
  std::string label;
  friend bool operator==(const Etat&, const Etat&) = default;
};
// The label names the state that is saved, as the label of the PhasingSnapshot it produces.
struct Sauver {
  std::string label;
  friend bool operator==(const Sauver&, const Sauver&) = default;
};
// How `value` is read depends on `mode`. The defaults give an absolute jack of zero on dx of node
// 0.
struct Jack {
  JackMode mode = JackMode::Absolu;
  double value = 0.0;
  Id node = 0;
  std::uint8_t dof = 0;  // 0..5 = dx..rz
  friend bool operator==(const Jack&, const Jack&) = default;
};
// With `reaction_dof` set, that DOF is jacked until its reaction is zero. Without it, the node is
// treated in the displacement form.
struct JackToZero {
  std::optional<std::uint8_t> reaction_dof;  // absent: displacement form
  Id node = 0;
  friend bool operator==(const JackToZero&, const JackToZero&) = default;
};
struct ReplaceSupport {
  brq_model::Support support;
  friend bool operator==(const ReplaceSupport&, const ReplaceSupport&) = default;
};
// `bar` and `end` together name one bar end, the same pair that PhasingState's hinge map is keyed
// by. `ry` and `rz` choose the released rotations.
struct PlaceHinge {
  Id bar = 0;
  bool ry = false;
  bool rz = false;
  BarEnd end = BarEnd::Origin;
  friend bool operator==(const PlaceHinge&, const PlaceHinge&) = default;
};
// Has no rotation flags: the hinge at that bar end is marked closed rather than removed.
struct CloseHinge {
  Id bar = 0;
  BarEnd end = BarEnd::Origin;
  friend bool operator==(const CloseHinge&, const CloseHinge&) = default;
};
struct ReplaceHinge {
  Id bar = 0;
  bool ry = false;
  bool rz = false;
  BarEnd end = BarEnd::Origin;
  friend bool operator==(const ReplaceHinge&, const ReplaceHinge&) = default;
};
// `mode`, `rule` and `carrier` match the fields of the PlacementRecord a placed node receives,
// whose carrier is absent in Abs mode.
struct ActivatePlaced {
  std::vector<Id> bars;
  std::vector<Id> supports;
  PlacementMode mode = PlacementMode::Rel;
  RepercussionRule rule = RepercussionRule::RigidLever;
  std::optional<Id> carrier;
  friend bool operator==(const ActivatePlaced&, const ActivatePlaced&) = default;
};
struct ModifySection {
  Id bar = 0;
  Id section = 0;
  friend bool operator==(const ModifySection&, const ModifySection&) = default;
};
// Like every cable event, the ids go through PhasingState::check_cable_event. The list must not be
// empty, and each id must be a model cable named only once.
struct ActivateCables {
  std::vector<Id> cables;
  friend bool operator==(const ActivateCables&, const ActivateCables&) = default;
};
// The cable ids of the orders pass the same gate, in order, so one event cannot carry two orders
// on the same cable.
struct TensionCables {
  std::vector<TensionOrder> orders;
  friend bool operator==(const TensionCables&, const TensionCables&) = default;
};
// The same `dt` and `alpha` apply to every listed cable.
struct CableThermal {
  std::vector<Id> cables;
  double dt = 0.0;
  double alpha = 0.0;
  friend bool operator==(const CableThermal&, const CableThermal&) = default;
};
// Its default is Linear, the same regime that a fresh state and a resumed run start in.
struct SetRegime {
  AnalysisRegime regime = AnalysisRegime::Linear;
  friend bool operator==(const SetRegime&, const SetRegime&) = default;
};

}  // namespace event

// The discriminant is the variant index (0 Activate ... 23 SetRegime).
using PhaseEvent =
    std::variant<event::Activate, event::Deactivate, event::Charg, event::Prestress, event::PrestressLosses,
                 event::PrestressLossRatio, event::Detension, event::Grout, event::ReleaseBench, event::Date,
                 event::Etat, event::Sauver, event::Jack, event::JackToZero, event::ReplaceSupport,
                 event::PlaceHinge, event::CloseHinge, event::ReplaceHinge, event::ActivatePlaced,
                 event::ModifySection, event::ActivateCables, event::TensionCables, event::CableThermal,
                 event::SetRegime>;

// The variant's name as messages print it ("Activate", "PrestressLossRatio", ...).
const char* event_name(const PhaseEvent& event);

}  // namespace brq_analysis::phasing
