// Row identities of the constrained optimiser and its failures, what() being the whole message.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace brq_analysis::reglage::optim {

// The identity of one constraint row: a target's equality or range side, or an unknown's bound.
struct ConstraintRef {
  enum class Kind : std::uint8_t { TargetEquality, TargetUpper, TargetLower, UnknownUpper, UnknownLower };
  Kind kind = Kind::TargetEquality;
  std::uint64_t index = 0;

  std::string text() const;
  friend bool operator==(const ConstraintRef&, const ConstraintRef&) = default;
};

class OptimError : public std::runtime_error {
 public:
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

  explicit OptimError(Payload payload) : std::runtime_error(render(payload)), payload_(std::move(payload)) {}

  const Payload& payload() const noexcept { return payload_; }
  std::size_t kind() const noexcept { return payload_.index(); }

  static std::string render(const Payload& payload);

 private:
  Payload payload_;
};

}  // namespace brq_analysis::reglage::optim
