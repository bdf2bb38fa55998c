// The failures of form finding (initial state and UELM): one variant per refusal, what() being
// the whole message.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/cable_static/cable_static_error.hpp"
#include "brq_cable/cable_error.hpp"
#include "brq_model/typed_error.hpp"

namespace brq_analysis::form_finding {

struct FormFindingErrorKinds {
  using Id = std::int64_t;

  struct BadOptions {
    std::string text;
  };
  struct NoUnknowns {};
  struct NoTargets {};
  struct InitLength {
    std::uint64_t given = 0;
    std::uint64_t unknowns = 0;
  };
  struct MissingCable {
    Id cable = 0;
  };
  struct MissingBar {
    Id bar = 0;
  };
  struct DuplicateUnknown {
    std::uint64_t index = 0;
  };
  struct MissingNode {
    Id node = 0;
  };
  struct BadComponent {
    Id node = 0;
    std::uint64_t component = 0;
  };
  struct DuplicateTarget {
    std::uint64_t index = 0;
  };
  struct InitOutOfRange {
    double value = 0.0;
    std::uint64_t index = 0;
  };
  struct Underdetermined {
    std::uint64_t unknowns = 0;
    std::uint64_t targets = 0;
  };
  struct Overdetermined {
    std::uint64_t targets = 0;
    std::uint64_t unknowns = 0;
  };
  struct RankDeficient {
    double ratio = 0.0;
    double threshold = 0.0;
  };
  struct DenseCap {
    std::uint64_t targets = 0;
    std::uint64_t unknowns = 0;
    std::uint64_t cap = 0;
  };
  struct SvdNoConvergence {
    std::uint64_t sweeps = 0;
  };
  struct Equilibrium {
    cable_static::CableStaticError error;
  };
  struct Tangent {
    AnalysisError error;
  };
  struct UelmStage1 {
    std::uint64_t segment = 0;
    brq_cable::CableError error;
  };
  struct UelmLayout {
    std::string text;
  };
  struct NoConvergence {
    std::uint64_t iterations = 0;
    double max_deviation = 0.0;
    double tolerance = 0.0;
    std::vector<double> trace;  // largest deviation after the first solve and each accepted step
  };

  using Payload = std::variant<BadOptions, NoUnknowns, NoTargets, InitLength, MissingCable, MissingBar,
                               DuplicateUnknown, MissingNode, BadComponent, DuplicateTarget, InitOutOfRange,
                               Underdetermined, Overdetermined, RankDeficient, DenseCap, SvdNoConvergence,
                               Equilibrium, Tangent, UelmStage1, UelmLayout, NoConvergence>;

  static std::string render(const Payload& payload);
};

class FormFindingError : public brq_model::TypedError<FormFindingErrorKinds> {
 public:
  using TypedError::TypedError;
};

}  // namespace brq_analysis::form_finding
