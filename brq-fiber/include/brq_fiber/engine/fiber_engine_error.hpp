// The error of the fibre section engine.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>

namespace brq_fiber::engine {

// Its text is the whole message; the detail says which check failed and with what. Callers that
// iterate (the frame element) treat `Unreachable` as a recoverable trial failure.
class FiberEngineError : public std::runtime_error {
 public:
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

  explicit FiberEngineError(Detail detail);
  explicit FiberEngineError(const std::string& message);  // Relayed

  const Detail& detail() const noexcept { return detail_; }
  bool is_unreachable() const noexcept { return std::holds_alternative<Unreachable>(detail_); }

 private:
  Detail detail_;
};

}  // namespace brq_fiber::engine
