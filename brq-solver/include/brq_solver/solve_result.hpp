// Outcome of a factorisation: the factor, or the SolveError that stopped it.
// A pivot failure is an expected numerical outcome, so it is returned rather than thrown.
#pragma once

#include <cassert>
#include <optional>
#include <utility>
#include <variant>

#include "brq_solver/solve_error.hpp"

namespace brq_solver {

template <typename T>
class SolveResult {
 public:
  SolveResult(T value) : state_(std::move(value)) {}
  SolveResult(SolveError error) : state_(std::move(error)) {}

  bool ok() const noexcept { return state_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }

  T& value() & { assert(ok()); return std::get<0>(state_); }
  const T& value() const& { assert(ok()); return std::get<0>(state_); }
  T value() && { assert(ok()); return std::get<0>(std::move(state_)); }
  const SolveError& error() const { assert(!ok()); return std::get<1>(state_); }

  // The factor, or the error thrown for callers that wrap it into their own error.
  T take_or_throw() && {
    if (!ok()) throw std::get<1>(state_);
    return std::get<0>(std::move(state_));
  }

 private:
  std::variant<T, SolveError> state_;
};

// Outcome of an operation that yields nothing on success.
using SolveStatus = std::optional<SolveError>;

}  // namespace brq_solver
