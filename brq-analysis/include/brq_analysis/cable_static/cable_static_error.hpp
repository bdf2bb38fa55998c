// The failures of cable statics: one variant per refusal, what() being the whole message.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>

#include "brq_analysis/analysis_error.hpp"
#include "brq_cable/cable_error.hpp"
#include "brq_model/typed_error.hpp"

namespace brq_analysis::cable_static {

struct CableStaticErrorKinds {
  using Id = std::int64_t;

  struct BadOptions {
    std::string text;
  };
  struct NoCables {};
  struct NotOneCase {
    std::uint64_t count = 0;
  };
  struct FreeWithoutStiffness {
    Id node = 0;
    std::uint64_t component = 0;  // 0..5 = dx..rz
  };
  struct CableKernel {
    Id cable = 0;
    brq_cable::CableError error;
  };
  struct Analysis {
    AnalysisError error;
  };
  struct WarmStartLength {
    std::uint64_t given = 0;
    std::uint64_t expected = 0;
  };
  struct NoConvergence {
    std::uint64_t substep = 0;
    std::uint64_t substeps = 0;
    std::uint64_t iterations = 0;
    double residual = 0.0;
    double tolerance = 0.0;
  };

  using Payload = std::variant<BadOptions, NoCables, NotOneCase, FreeWithoutStiffness, CableKernel,
                               Analysis, WarmStartLength, NoConvergence>;

  static std::string render(const Payload& payload);
};

class CableStaticError : public brq_model::TypedError<CableStaticErrorKinds> {
 public:
  using TypedError::TypedError;
};

// The sentence of a free DOF that no bar, spring or cable anchor holds.
std::string free_without_stiffness_text(std::int64_t node, std::uint64_t component);

}  // namespace brq_analysis::cable_static
