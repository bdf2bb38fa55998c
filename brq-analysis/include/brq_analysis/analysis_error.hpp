// The analysis-wide error: one variant per way an analysis can fail, each rendering one complete
// message. Wraps the model, assembly, solver and cable errors by their text.
#pragma once

#include "brq_analysis/results/bar_end.hpp"
#include "brq_analysis/phasing/phasing.hpp"

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include "brq_model/typed_error.hpp"

namespace brq_analysis {

// Kinds of AnalysisError: each nested struct is one alternative of Payload and holds only the
// fields that render needs to write that failure's one-sentence message. A new kind needs a struct
// here, an entry in Payload and a case in render. Keep Payload's order, because each alternative's
// position is its variant number.
struct AnalysisErrorKinds {
  using Id = std::int64_t;
  using BarEnd = brq_analysis::BarEnd;

  // Wrappers of the lower layers' errors keep only their text; construct from the caught error.
  struct Model {
    // The lower layer's message, kept verbatim and shown as this error's text.
    std::string text;
    // Explicit, so a bare string never turns into an error by accident.
    explicit Model(std::string t) : text(std::move(t)) {}
    // Only what() is kept: the caught exception's dynamic type and any extra data are dropped, so
    // its message must already say everything the user needs.
    explicit Model(const std::exception& e) : text(e.what()) {}
  };
  struct Assembly {
    std::string text;
    explicit Assembly(std::string t) : text(std::move(t)) {}
    explicit Assembly(const std::exception& e) : text(e.what()) {}
  };
  struct Solve {
    std::string text;
    explicit Solve(std::string t) : text(std::move(t)) {}
    explicit Solve(const std::exception& e) : text(e.what()) {}
  };
  struct NotConverged {
    // Names what failed to converge, and iterations is how many steps were spent before giving up.
    std::string subject;
    std::uint64_t iterations = 0;
  };
  struct PhasageDateBackward {
    // Both the phasing clock and the requested date are kept, so the message can show how far back
    // the request went.
    double clock = 0.0;  // days
    double date = 0.0;   // requested, days
  };
  struct PhasageDeactivatedTendonBar {
    Id bar = 0;
    double date = 0.0;
  };
  struct PhasageInactiveLoadBar {
    Id bar = 0;
  };
  struct PhasageHinge {
    phasing::HingeRejectKind reason;
    Id bar = 0;
    BarEnd end = BarEnd::Origin;
  };
  struct CableRegime {
    std::string subject;
    std::string remedy;
  };
  struct StructureFingerprintMismatch {
    // Both fingerprints are kept, so the message shows the stored value next to the one it was
    // compared against.
    std::uint64_t saved = 0;
    std::uint64_t presented = 0;
  };
  struct LawFingerprintMismatch {
    std::uint64_t saved = 0;
    std::uint64_t presented = 0;
  };
  struct SnapshotFieldLength {
    std::string field;
    // The named snapshot field had found entries where required were expected; both counts go into
    // the message.
    std::uint64_t required = 0;
    std::uint64_t found = 0;
  };
  struct TangentRefused {
    std::string reason;
  };
  struct PhasageInactiveSupport {
    Id node = 0;
  };
  struct PhasageJackNotRigid {
    Id node = 0;
    std::uint64_t component = 0;  // 0..5 = dx..rz
  };
  struct PhasageJackZeroScale {
    Id node = 0;
    // A jack at this node and component, given a scale of zero.
    std::uint64_t component = 0;
  };
  struct NonFiniteWeight {
    std::string state;
    double weight = 0.0;
  };
  struct LedgersInvalidated {
    std::string event;
  };
  // Carries no data: its message is the same every time.
  struct NoVariantBranches {};
  struct Staging {
    phasing::StagingRejectKind reason;
  };
  struct ActivatePlaced {
    phasing::PlacementRejectKind reason;
  };
  struct HereditarySnapshot {
    std::string kernel;
  };
  struct ModifySection {
    // The event's reject reason, together with the bar whose section change was refused.
    phasing::EventReject reason;
    Id bar = 0;
  };
  struct CablePhase {
    phasing::CablePhaseRejectKind reason;
  };
  struct Grout {
    phasing::EventReject reason;
  };
  struct CoupledCableElement {
    std::string cable_error;  // the cable kernel's message
    Id cable = 0;
  };
  struct CoupledNoConvergence {
    std::uint64_t iterations = 0;
    // The last residual is reported next to the tolerance it failed to reach, after the given
    // number of iterations.
    double residual = 0.0;
    double tolerance = 0.0;
  };
  struct Regime {
    phasing::RegimeRejectKind reason;
  };
  struct SecondOrderIncrement {
    std::string detail;
    std::string stage;
  };
  struct CorotationalIncrement {
    std::string detail;
    std::string stage;
  };
  struct PretensionBond {
    std::string detail;
    Id bar = 0;
  };
  struct ReleaseBench {
    phasing::EventReject reason;
  };
  struct Detension {
    phasing::EventReject reason;
  };
  struct PrestressLossRatio {
    phasing::EventReject reason;
  };
  // A refusal whose whole message is its text.
  struct Message {
    // The only kind whose text becomes the whole what() unchanged.
    std::string text;
  };

  // The alternative's position is the variant number (0 Model ... 34 Message).
  using Payload = std::variant<
      Model, Assembly, Solve, NotConverged, PhasageDateBackward, PhasageDeactivatedTendonBar,
      PhasageInactiveLoadBar, PhasageHinge, CableRegime, StructureFingerprintMismatch,
      LawFingerprintMismatch, SnapshotFieldLength, TangentRefused, PhasageInactiveSupport,
      PhasageJackNotRigid, PhasageJackZeroScale, NonFiniteWeight, LedgersInvalidated,
      NoVariantBranches, Staging, ActivatePlaced, HereditarySnapshot, ModifySection, CablePhase,
      Grout, CoupledCableElement, CoupledNoConvergence, Regime, SecondOrderIncrement,
      CorotationalIncrement, PretensionBond, ReleaseBench, Detension, PrestressLossRatio, Message>;

  // what() is the rendered message, nothing before or after it.
  static std::string render(const Payload& payload);
};

// Inherits every TypedError constructor and adds no state, so a handler for
// TypedError<AnalysisErrorKinds> also catches it.
class AnalysisError : public brq_model::TypedError<AnalysisErrorKinds> {
 public:
  using TypedError::TypedError;
};

}  // namespace brq_analysis
