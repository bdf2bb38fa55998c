// The refusals and failures of the tuning, what() being the whole message.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/cable_static/cable_static_error.hpp"
#include "brq_analysis/reglage/optim_error.hpp"
#include "brq_model/model.hpp"
#include "brq_model/typed_error.hpp"

namespace brq_analysis::reglage {

// Shared limits on the number of unknowns and targets; as inline constexpr variables, each
// translation unit sees one and the same constant.
inline constexpr std::uint64_t kMaxUnknowns = 256;
inline constexpr std::uint64_t kMaxTargets = 1024;

// Each refusal or failure is one payload struct, and its position in the Payload variant below is
// its variant index. Adding a kind therefore means adding a struct and listing it in Payload.
struct ReglageErrorKinds {
  using Indices = std::vector<std::uint64_t>;

  struct BadOptions { std::string text; };
  struct NoUnknowns {};
  struct NoTargets {};
  // Carries both counts of the request together, to be read against kMaxUnknowns and kMaxTargets.
  struct DenseCaps { std::uint64_t unknowns = 0; std::uint64_t targets = 0; };
  struct DuplicateUnknown { std::uint64_t index = 0; };
  struct BadWeight { std::uint64_t index = 0; double weight = 0.0; };
  struct BoundsOrder { std::uint64_t index = 0; };
  struct MissingCase { brq_model::Id case_id = 0; };
  struct MissingCableUnknown { brq_model::Id cable = 0; };
  struct MissingNode { brq_model::Id node = 0; };
  struct MissingBar { brq_model::Id bar = 0; };
  struct MissingCableTarget { brq_model::Id cable = 0; };
  struct BadTarget { std::uint64_t index = 0; std::string text; };
  struct ReactionNotBlocked { brq_model::Id node = 0; std::uint64_t dof = 0; };
  struct BlockedDisplacement { brq_model::Id node = 0; std::uint64_t dof = 0; };
  struct RotatedSupportReaction { brq_model::Id node = 0; };
  struct Unilateral { std::int64_t node = 0; };
  struct CableBaseCases { std::uint64_t count = 0; };
  struct CableCaseLoadKind { brq_model::Id case_id = 0; std::string kind; };
  struct Overdetermined { std::uint64_t equalities = 0; std::uint64_t unknowns = 0; };
  // This and ContradictoryEqualities are raised by check_equality_structure's rank test, naming
  // the equality targets involved by index.
  struct DependentEqualities { Indices targets; };
  struct ContradictoryEqualities { Indices targets; };
  struct Infeasible { std::vector<std::string> texts; };
  // Raised by the same rank test when its singular value decomposition stops without converging,
  // recording the sweeps made.
  struct SvdNoConvergence { std::uint64_t sweeps = 0; };
  // These three wrap the optimiser's, the cable equilibrium solver's or the linear analysis's
  // error whole, so the nested error keeps its own payload and message.
  struct Optimizer { optim::OptimError error; };
  struct CableSolve { cable_static::CableStaticError error; };
  struct Linear { AnalysisError error; };
  struct NoConvergence {
    std::uint64_t passes = 0;
    double max_violation = 0.0;
    double drift = 0.0;
    std::vector<double> trace;
  };
  // A finite weight that the sums of the norm take out of the double range.
  struct WeightOutOfRange { std::uint64_t index = 0; double weight = 0.0; std::string text; };

  using Payload = std::variant<BadOptions, NoUnknowns, NoTargets, DenseCaps, DuplicateUnknown, BadWeight,
                               BoundsOrder, MissingCase, MissingCableUnknown, MissingNode, MissingBar,
                               MissingCableTarget, BadTarget, ReactionNotBlocked, BlockedDisplacement,
                               RotatedSupportReaction, Unilateral, CableBaseCases, CableCaseLoadKind,
                               Overdetermined, DependentEqualities, ContradictoryEqualities, Infeasible,
                               SvdNoConvergence, Optimizer, CableSolve, Linear, NoConvergence, WeightOutOfRange>;

  // Builds the whole message text from the payload alone.
  static std::string render(const Payload& payload);
};

// Takes TypedError's constructors as they are and adds no state of its own.
class ReglageError : public brq_model::TypedError<ReglageErrorKinds> {
 public:
  using TypedError::TypedError;
};

}  // namespace brq_analysis::reglage
