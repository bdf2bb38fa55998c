// The co-rotational analysis error: one variant per refusal or failure; what() is the message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/corot/corot_element.hpp"
#include "brq_model/typed_error.hpp"

namespace brq_analysis::corot {

struct NonlinearErrorKinds {
  struct BadOptions {
    std::string rule;  // "tol_rel must be finite and > 0", …
  };
  struct LoadCaseCount {
    std::uint64_t count = 0;
  };
  struct VariableSection {
    std::int64_t bar = 0;
  };
  struct CableElements {};
  struct NonRigidSupport {
    std::int64_t node = 0;
    std::string description;
  };
  struct UnsupportedLoad {
    std::string load_class;
  };
  struct UnattachedDof {
    std::int64_t node = 0;
    std::uint64_t component = 0;
  };
  struct ElementFailure {
    std::int64_t bar = 0;
    CorotInvalid invalid;
  };
  struct Analysis {
    AnalysisError error;
  };
  struct NoConvergence {
    std::uint64_t substep = 0;
    std::uint64_t substeps = 0;
    std::uint64_t iterations = 0;
    double residual = 0.0;
    double tolerance = 0.0;
    std::vector<double> residual_trace;
    // The last accepted step's energy and its tolerance: what failed when the residual passed.
    double energy = 0.0;
    double energy_tolerance = 0.0;
    // The most negative pivots of a tangent factorised in the failing substep: when any and the
    // residual failed, the load passes a limit point between the last converged substep and this one.
    std::size_t negative_pivots = 0;
  };
  struct NonFiniteLoad {
    std::int64_t node = 0;
    std::uint64_t component = 0;  // 0..5: dx, dy, dz, rx, ry, rz
    double value = 0.0;
  };

  using Payload = std::variant<BadOptions, LoadCaseCount, VariableSection, CableElements,
                               NonRigidSupport, UnsupportedLoad, UnattachedDof, ElementFailure,
                               Analysis, NoConvergence, NonFiniteLoad>;

  static std::string render(const Payload& payload);
};

class NonlinearError : public brq_model::TypedError<NonlinearErrorKinds> {
 public:
  using TypedError::TypedError;
};

}  // namespace brq_analysis::corot
