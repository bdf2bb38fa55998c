// The failures of the suspension operations: one variant per refusal, what() the whole message.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/cable_static/cable_static_error.hpp"
#include "brq_model/typed_error.hpp"

namespace brq_analysis::suspension {

struct SuspensionErrorKinds {
  using Id = std::int64_t;

  struct BadOptions {
    std::string text;
  };
  struct NotCableTangent {};
  struct FreeDofMismatch {
    std::uint64_t tangent = 0;
    std::uint64_t model = 0;
  };
  struct PrescribedDisplacements {};
  struct EmptyTargets {};
  struct DuplicateNode {
    std::uint64_t target = 0;
  };
  struct MissingNode {
    Id node = 0;
  };
  struct BlockedTarget {
    Id node = 0;
  };
  struct NotOneCase {
    std::uint64_t count = 0;
  };
  struct EquilibriumFailed {
    std::uint64_t pass = 0;
    cable_static::CableStaticError error;
  };
  struct FrameSolveFailed {
    std::uint64_t pass = 0;
    AnalysisError error;
  };
  struct TangentConsumer {
    AnalysisError error;
  };
  struct NotConverged {
    std::uint64_t passes = 0;
    double max_deviation = 0.0;
    double tolerance = 0.0;
    std::vector<double> trace;  // largest |deviation| after each equilibrium solve
  };
  struct CamberLocked {
    Id node = 0;               // the target least moved by its own camber
    double sensitivity = 0.0;  // σmin of the camber Jacobian against max(σmax, 1)
  };

  using Payload = std::variant<BadOptions, NotCableTangent, FreeDofMismatch, PrescribedDisplacements,
                               EmptyTargets, DuplicateNode, MissingNode, BlockedTarget, NotOneCase,
                               EquilibriumFailed, FrameSolveFailed, TangentConsumer, NotConverged, CamberLocked>;

  static std::string render(const Payload& payload);
};

class SuspensionError : public brq_model::TypedError<SuspensionErrorKinds> {
 public:
  using TypedError::TypedError;
};

}  // namespace brq_analysis::suspension
