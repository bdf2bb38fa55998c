// Staging-run services used by the analysis error and the static results: the reasons a staging
// event or request is refused, and the component-wise envelope of solved states.
#pragma once

#include "brq_analysis/results/case_result.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace brq_analysis::phasing {

// A refusal: why, and the complete sentence that explains it (the staging run writes the
// sentence, the analysis error inserts it unchanged).
template <typename Reason>
struct RejectKind {
  Reason reason{};
  std::string text;
  const std::string& message() const { return text; }
};

enum class HingeReject : std::uint8_t {
  BarNotActive,
  NoOpenHinge,
  HingeAlreadyOpen,
  ReleasesNoDof,
  AlreadyStaticRelease,
  HingeClosed,
  EndForceNotZero,
};

enum class RegimeReject : std::uint8_t { EventUnderRegime, RegimeSwitch, SaveOnNonlinearTimeline };

enum class StagingReject : std::uint8_t {
  EmptyStageChain,
  UnknownEtatLabel,
  EmptyEnvelopeSelection,
  EnvelopeShapeMismatch,
  NonSuperposableCombination,
  PlasticSoilBed,
};

enum class PlacementReject : std::uint8_t { UnknownBar, UnknownCarrier, CarrierNotPlaced, AmbiguousCarriers };

enum class CablePhaseReject : std::uint8_t {
  NoCableElements,
  EmptyCableList,
  DuplicatedCable,
  UnknownCable,
  InactiveCable,
  AlreadyActiveCable,
  AnchorOutsideStructure,
  NonFiniteThermalInput,
  BadUnstrainedLength,
  DatedIntervalWithActiveCables,
  JackToZeroWithActiveCables,
  FreeDofWithoutStiffness,
};

using HingeRejectKind = RejectKind<HingeReject>;
using RegimeRejectKind = RejectKind<RegimeReject>;
using StagingRejectKind = RejectKind<StagingReject>;
using PlacementRejectKind = RejectKind<PlacementReject>;
using CablePhaseRejectKind = RejectKind<CablePhaseReject>;

// The refusal of a Grout, ModifySection, ReleaseBench, Detension or PrestressLossRatio event:
// one sentence naming the event and, where it has one, the bar.
struct EventReject {
  std::string text;
  const std::string& message() const { return text; }
};

// The per-entry (minimum, maximum) of the states' displacements, reactions and bar end values;
// a NaN loses against any number. Both results copy the first state otherwise and carry case id
// -1 and the non-superposable mark. Throws AnalysisError (Staging) when the list is empty or the
// states differ in DOF count, reaction count or bar ids.
std::pair<CaseResult, CaseResult> envelope_states(const std::vector<CaseResult>& states);

}  // namespace brq_analysis::phasing
