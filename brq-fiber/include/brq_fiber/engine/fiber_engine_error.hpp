// The error of the fibre section engine.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>

#include "brq_model/typed_error.hpp"

namespace brq_fiber::engine {

// Its text is the whole message; the detail says which check failed and with what. Callers that
// iterate (the frame element) treat `Unreachable` as a recoverable trial failure.
struct FiberEngineErrorKinds {
  struct NoFiber {};
  struct NonFiniteFiber { std::uint64_t fiber = 0; };
  struct NegativeArea { std::uint64_t fiber = 0; };
  struct BadLawIndex { std::uint64_t fiber = 0, law = 0, law_count = 0; };
  struct NotFinite { std::string what; };  // "strain plane", "curvature", "n_target", ...
  struct BadOptions { std::string message; };
  struct Unreachable { std::string what; std::uint64_t iterations = 0; };
  struct NoStrainLimitedLaw {};
  struct SingularK0 {};
  struct Relayed { std::string message; };  // known by its message alone
  using Detail = std::variant<NoFiber, NonFiniteFiber, NegativeArea, BadLawIndex, NotFinite, BadOptions,
                              Unreachable, NoStrainLimitedLaw, SingularK0, Relayed>;

  using Payload = Detail;
  static std::string render(const Detail& detail);
};

class FiberEngineError : public brq_model::TypedError<FiberEngineErrorKinds> {
 public:
  using TypedError::TypedError;
  bool is_unreachable() const noexcept { return std::holds_alternative<Unreachable>(payload()); }
};

}  // namespace brq_fiber::engine
