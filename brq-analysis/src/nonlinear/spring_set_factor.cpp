#include "nonlinear/spring_set_factor.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "brq_analysis/analysis_error.hpp"
#include "brq_solver/sparse_ldlt.hpp"

namespace brq_analysis::nonlinear {

struct SpringSetFactor::Solver {
  brq_solver::SharedSymbolic symbolic;
  std::optional<brq_solver::LdltFactor> factor;
  brq_solver::RefactorCache cache;
};

namespace {

[[noreturn]] void refuse(const brq_solver::SolveError& e) { throw AnalysisError(AnalysisError::Solve(e)); }

// A term's stiffness on its diagonal in `state` when held terms keep `share` of theirs.
double kept(const SpringTerm& t, SpringState state, double share) {
  return state == SpringState::Contact ? t.k : share * held_stiffness(t);
}

// The values of `part` on the pattern of `whole`, which holds it (0 elsewhere).
std::vector<double> values_on(const brq_solver::CscMatrix& whole, const brq_solver::CscMatrix& part) {
  std::vector<double> out(whole.values.size(), 0.0);
  for (std::size_t c = 0; c < part.n; ++c) {
    std::size_t p = whole.colptr[c];
    for (std::size_t q = part.colptr[c]; q < part.colptr[c + 1]; ++q) {
      while (whole.rowind[p] != part.rowind[q]) ++p;
      out[p] = part.values[q];
    }
  }
  return out;
}

}  // namespace

SpringSetFactor::SpringSetFactor(const brq_solver::CscMatrix& full, const brq_solver::CscMatrix& structure,
                                 std::span<const SpringTerm> terms)
    : matrix_(full), structure_values_(values_on(full, structure)), held_kept_(terms.size(), 0.0), terms_(terms),
      solver_(std::make_unique<Solver>()) {
  diagonal_.reserve(terms.size());
  for (const SpringTerm& t : terms) {
    const auto first = matrix_.rowind.begin() + static_cast<std::ptrdiff_t>(matrix_.colptr[t.equation]);
    const auto last = matrix_.rowind.begin() + static_cast<std::ptrdiff_t>(matrix_.colptr[t.equation + 1]);
    // A spring's stiffness sits on its diagonal, which the full structure stores.
    diagonal_.push_back(static_cast<std::size_t>(std::find(first, last, t.equation) - matrix_.rowind.begin()));
  }
  brq_solver::SolveResult<brq_solver::SharedSymbolic> analysis = brq_solver::SparseLdlt::symbolic(matrix_);
  if (!analysis) refuse(analysis.error());
  solver_->symbolic = std::move(analysis).value();
  brq_solver::SparseLdlt::lay_out(solver_->symbolic, matrix_, solver_->cache);
}

SpringSetFactor::~SpringSetFactor() = default;

void SpringSetFactor::factorise(std::span<const SpringState> states, double share) {
  for (std::size_t j = 0; j < terms_.size(); ++j) held_kept_[j] = share * held_stiffness(terms_[j]);
  refactor(states);
}

void SpringSetFactor::factorise_near_exact(std::span<const SpringState> states) {
  for (std::size_t j = 0; j < terms_.size(); ++j) held_kept_[j] = kNearExactShare * held_stiffness(terms_[j]);
  refactor(states);
}

void SpringSetFactor::refactor(std::span<const SpringState> states) {
  std::copy(structure_values_.begin(), structure_values_.end(), matrix_.values.begin());
  for (std::size_t j = 0; j < terms_.size(); ++j)
    matrix_.values[diagonal_[j]] += states[j] == SpringState::Contact ? terms_[j].k : held_kept_[j];
  if (!solver_->factor) solver_->factor.emplace();
  if (brq_solver::SolveStatus failed =
          brq_solver::SparseLdlt::refactor(*solver_->factor, solver_->symbolic, matrix_, solver_->cache))
    refuse(*failed);
}

void SpringSetFactor::solve(std::span<double> rhs) {
  brq_solver::SparseLdlt::solve_in_place(*solver_->factor, brq_solver::DenseColumns{rhs.data(), rhs.size(), 1});
  ++solves_;
  if (!std::all_of(rhs.begin(), rhs.end(), [](double v) { return std::isfinite(v); }))
    refuse(brq_solver::SolveError(brq_solver::SolveErrorKind::NonFiniteSolution, "a contact set of the soil springs"));
}

void SpringSetFactor::multiply(std::span<const SpringState> states, double share, std::span<const double> x,
                               std::span<double> y) const {
  std::fill(y.begin(), y.end(), 0.0);
  for (std::size_t c = 0; c < matrix_.n; ++c) {
    if (x[c] == 0.0) continue;
    for (std::size_t p = matrix_.colptr[c]; p < matrix_.colptr[c + 1]; ++p)
      y[matrix_.rowind[p]] += structure_values_[p] * x[c];
  }
  for (std::size_t j = 0; j < terms_.size(); ++j)
    y[terms_[j].equation] += kept(terms_[j], states[j], share) * x[terms_[j].equation];
}

void SpringSetFactor::multiply_magnitude(std::span<const SpringState> states, std::span<const double> x,
                                         std::span<double> y) const {
  std::fill(y.begin(), y.end(), 0.0);
  for (std::size_t c = 0; c < matrix_.n; ++c)
    for (std::size_t p = matrix_.colptr[c]; p < matrix_.colptr[c + 1]; ++p)
      y[matrix_.rowind[p]] += std::abs(structure_values_[p] * x[c]);
  for (std::size_t j = 0; j < terms_.size(); ++j)
    y[terms_[j].equation] += kept(terms_[j], states[j], 0.0) * std::abs(x[terms_[j].equation]);
}

}  // namespace brq_analysis::nonlinear
