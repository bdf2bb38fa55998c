// The solver error: one kind and one detail text; what() is the whole message.
#pragma once

#include <cstddef>
#include <optional>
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
  // NotPositiveDefinite at the LLᵀ pivot in elimination position `position`, the pivot of the
  // matrix's equation `equation`.
  static SolveError non_positive_pivot(std::size_t position, std::size_t equation);

  SolveErrorKind kind() const noexcept { return kind_; }
  const std::string& detail() const noexcept { return detail_; }
  // Singular with an exactly zero pivot; false for a non-finite pivot and every other kind.
  bool zero_pivot() const noexcept { return kind_ == SolveErrorKind::Singular && !non_finite_pivot_; }
  // The matrix equation of the LLᵀ pivot that failed; absent for every other error.
  std::optional<std::size_t> pivot_equation() const noexcept { return pivot_equation_; }

 private:
  SolveErrorKind kind_;
  std::string detail_;
  bool non_finite_pivot_ = false;
  std::optional<std::size_t> pivot_equation_;
};

// Whole message of a kind with its detail inserted.
std::string solve_error_text(SolveErrorKind kind, const std::string& detail);

}  // namespace brq_solver
