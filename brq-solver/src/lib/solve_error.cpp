// Message texts of the solver error.
#include "brq_solver/solve_error.hpp"

#include "brq_model/number_text.hpp"

namespace brq_solver {

// Builds the text that what() returns. Each kind has a fixed message with the detail in
// parentheses: Backend with detail "x" gives "solver backend failure (x)".
std::string solve_error_text(SolveErrorKind kind, const std::string& detail) {
  switch (kind) {
    case SolveErrorKind::NotPositiveDefinite:
      return brq_model::fmt(
          "matrix not positive-definite ({}); check for a mechanism / unrestrained DOF", detail);
    case SolveErrorKind::NonFiniteSolution:
      return brq_model::fmt(
          "non-finite solution ({}); the system is near-singular or an input is "
          "degenerate/infinite",
          detail);
    case SolveErrorKind::NearSingular:
      return brq_model::fmt(
          "near-singular system ({}); the model is under-restrained (a near-mechanism) and the "
          "solution is unreliable",
          detail);
    case SolveErrorKind::Singular:
      return brq_model::fmt(
          "singular matrix ({}); LDLT hit an exactly zero pivot \u2014 evaluate at a perturbed "
          "shift or fix the model",
          detail);
    case SolveErrorKind::Backend:
      return brq_model::fmt("solver backend failure ({})", detail);
    case SolveErrorKind::Overflow:
      return brq_model::fmt(
          "overflow ({}); the model's values are finite, but computing this result passes the largest "
          "finite number: check the magnitudes and units of the loads and stiffnesses",
          detail);
  }
  // Reached only for a value outside the listed kinds, such as one cast from an integer; the
  // detail alone then serves as the message.
  return detail;
}

// The base class is built first, so the message is made from detail before detail is moved into
// detail_.
SolveError::SolveError(SolveErrorKind kind, std::string detail)
    : std::runtime_error(solve_error_text(kind, detail)), kind_(kind), detail_(std::move(detail)) {}

SolveError SolveError::singular_pivot(std::string detail, bool non_finite) {
  SolveError error(SolveErrorKind::Singular, std::move(detail));
  // This flag tells a NaN or infinite pivot apart from an exact zero; the message text is the same
  // either way.
  error.non_finite_pivot_ = non_finite;
  return error;
}

// The position goes into the message. The equation is kept apart in pivot_equation_; the sparse
// Cholesky passes perm[position] for it.
SolveError SolveError::non_positive_pivot(std::size_t position, std::size_t equation) {
  SolveError error(SolveErrorKind::NotPositiveDefinite,
                   brq_model::fmt("Numeric(NonPositivePivot { index: {} })", position));
  error.pivot_equation_ = equation;
  return error;
}

}  // namespace brq_solver
