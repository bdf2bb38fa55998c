// Row identities of the constrained optimiser and its failures, what() being the whole message.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>
#include "brq_model/typed_error.hpp"

namespace brq_analysis::reglage::optim {

// The identity of one constraint row: a target's equality or range side, or an unknown's bound.
struct ConstraintRef {
  enum class Kind : std::uint8_t { TargetEquality, TargetUpper, TargetLower, UnknownUpper, UnknownLower };
  Kind kind = Kind::TargetEquality;
  std::uint64_t index = 0;

  std::string text() const;
  friend bool operator==(const ConstraintRef&, const ConstraintRef&) = default;
};

struct OptimErrorKinds {
  struct Infeasible {
    std::vector<ConstraintRef> rows;
  };
  struct PivotCap {
    std::uint64_t iterations = 0;
    std::string text;
  };
  struct SingularKkt {
    std::string text;
  };
  struct KktViolated {
    double residual = 0.0;
    double tolerance = 0.0;
    std::string check;
  };

  using Payload = std::variant<Infeasible, PivotCap, SingularKkt, KktViolated>;

  static std::string render(const Payload& payload);
};

class OptimError : public brq_model::TypedError<OptimErrorKinds> {
 public:
  using TypedError::TypedError;
};

}  // namespace brq_analysis::reglage::optim
