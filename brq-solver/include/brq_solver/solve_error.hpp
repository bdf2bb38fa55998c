// The solver error: one kind and one detail text; what() is the whole message.
#pragma once

#include <stdexcept>
#include <string>

namespace brq_solver {

enum class SolveErrorKind {
  NotPositiveDefinite,  // LLT met a pivot that is not positive
  NonFiniteSolution,    // a solved case holds NaN or infinity (raised by the analyses)
  NearSingular,         // residual gate of the analyses
  Singular,             // LDLT met a pivot that is exactly zero or not finite
  Backend,              // the factorisation library failed (memory, index range)
  Overflow,             // a well-posed solve of finite data whose result passes the largest double
};

class SolveError : public std::runtime_error {
 public:
  SolveError(SolveErrorKind kind, std::string detail);

  // A Singular error whose pivot was exactly zero (an inertia change the analyses read as a limit
  // point) or NaN/infinite (a broken matrix). Both read the same.
  static SolveError singular_pivot(std::string detail, bool non_finite);

  SolveErrorKind kind() const noexcept { return kind_; }
  const std::string& detail() const noexcept { return detail_; }
  // Singular with an exactly zero pivot; false for a non-finite pivot and every other kind.
  bool zero_pivot() const noexcept { return kind_ == SolveErrorKind::Singular && !non_finite_pivot_; }

 private:
  SolveErrorKind kind_;
  std::string detail_;
  bool non_finite_pivot_ = false;
};

// Whole message of a kind with its detail inserted.
std::string solve_error_text(SolveErrorKind kind, const std::string& detail);

}  // namespace brq_solver
