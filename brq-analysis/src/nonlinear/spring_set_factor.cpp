/*
 * Keeps one sparse LDLᵀ factorisation of the structure's stiffness, with each spring's stiffness
 * added on its equation's diagonal. It refactorises numerically for each set of spring states, on
 * a symbolic analysis made once in the constructor. The structure's own values are kept apart on
 * the full pattern, so every refactor starts from them and adds a contact spring's whole stiffness
 * or a held spring's kept share. A factorise call must come before solve, which counts its calls.
 * Products with the same matrix, their magnitudes, and the spring-to-spring coupling through the
 * structure are read from the stored pattern without factorising.
 */
#include "nonlinear/spring_set_factor.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "brq_analysis/analysis_error.hpp"
#include "brq_solver/pivot_rule.hpp"
#include "brq_solver/sparse_ldlt.hpp"

namespace brq_analysis::nonlinear {

// The symbolic analysis serves every refactor, while the numeric factor is made on first use.
struct SpringSetFactor::Solver {
  brq_solver::SharedSymbolic symbolic;
  std::optional<brq_solver::LdltFactor> factor;
  brq_solver::RefactorCache cache;
};

namespace {

// Every solver failure on the throwing paths becomes an AnalysisError thrown to the caller.
[[noreturn]] void refuse(const brq_solver::SolveError& e) { throw AnalysisError(AnalysisError::Solve(e)); }

// A term's stiffness on its diagonal in `state` when held terms keep `share` of theirs.
double kept(const SpringTerm& t, SpringState state, double share) {
  // With share 0 a held spring adds nothing, which is how the magnitude products use it.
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

// matrix_ is a copy whose values are overwritten on each refactor. terms_ is a span, so it refers
// to the caller's terms, which must outlive the factor.
SpringSetFactor::SpringSetFactor(const brq_solver::CscMatrix& full, const brq_solver::CscMatrix& structure,
                                 std::span<const SpringTerm> terms, std::span<const std::int64_t> stages)
    : matrix_(full), structure_values_(values_on(full, structure)), held_kept_(terms.size(), 0.0), terms_(terms),
      solver_(std::make_unique<Solver>()) {
  // Every equation of the full structure stores its diagonal, a spring's stiffness among it.
  equation_diagonal_.reserve(matrix_.n);
  for (std::size_t e = 0; e < matrix_.n; ++e) {
    const auto first = matrix_.rowind.begin() + static_cast<std::ptrdiff_t>(matrix_.colptr[e]);
    const auto last = matrix_.rowind.begin() + static_cast<std::ptrdiff_t>(matrix_.colptr[e + 1]);
    // This stores the index in values of equation e's diagonal entry, found by searching that
    // column's rows.
    equation_diagonal_.push_back(static_cast<std::size_t>(std::find(first, last, e) - matrix_.rowind.begin()));
  }
  diagonal_.reserve(terms.size());
  // Each term keeps its diagonal position, so refactor adds the term's stiffness without a search.
  for (const SpringTerm& t : terms) diagonal_.push_back(equation_diagonal_[t.equation]);
  brq_solver::SolveResult<brq_solver::SharedSymbolic> analysis =
      stages.empty() ? brq_solver::SparseLdlt::symbolic(matrix_) : brq_solver::SparseLdlt::symbolic_in_stages(matrix_, stages);
  if (!analysis) refuse(analysis.error());
  solver_->symbolic = std::move(analysis).value();
  // The cache is laid out once for the pattern, and later refactors reuse it.
  brq_solver::SparseLdlt::lay_out(solver_->symbolic, matrix_, solver_->cache);
}

SpringSetFactor::~SpringSetFactor() = default;

void SpringSetFactor::factorise(std::span<const SpringState> states, double share) {
  // Every term's kept stiffness is set, held or not. refactor reads it only for terms that are not
  // in Contact.
  for (std::size_t j = 0; j < terms_.size(); ++j) held_kept_[j] = share * held_stiffness(terms_[j]);
  refactor(states);
}

void SpringSetFactor::factorise_near_exact(std::span<const SpringState> states) {
  for (std::size_t j = 0; j < terms_.size(); ++j) held_kept_[j] = kNearExactShare * held_stiffness(terms_[j]);
  refactor(states);
}

bool SpringSetFactor::factorise_exact(std::span<const SpringState> states) {
  std::fill(held_kept_.begin(), held_kept_.end(), 0.0);
  // Held springs add nothing here, so the matrix may be singular. A failed refactor is therefore
  // returned as false, not thrown.
  std::copy(structure_values_.begin(), structure_values_.end(), matrix_.values.begin());
  for (std::size_t j = 0; j < terms_.size(); ++j)
    if (states[j] == SpringState::Contact) matrix_.values[diagonal_[j]] += terms_[j].k;
  if (!refactor_values()) return false;
  const std::vector<double> pivots = solver_->factor->d_values();
  const std::span<const std::int64_t> order = solver_->symbolic->permutation();
  for (std::size_t k = 0; k < pivots.size(); ++k) {
    const double a = matrix_.values[equation_diagonal_[static_cast<std::size_t>(order[k])]];
    // Each pivot is tested against the diagonal of the equation the permutation put in its place.
    // The negated comparison also rejects a NaN pivot.
    if (!(pivots[k] > 0.0) || !brq_solver::pivot_is_positive(std::sqrt(pivots[k]), a)) return false;
  }
  return true;
}

void SpringSetFactor::refactor(std::span<const SpringState> states) {
  // Starting from the structure's values clears the stiffness that the previous set added.
  std::copy(structure_values_.begin(), structure_values_.end(), matrix_.values.begin());
  for (std::size_t j = 0; j < terms_.size(); ++j)
    matrix_.values[diagonal_[j]] += states[j] == SpringState::Contact ? terms_[j].k : held_kept_[j];
  if (!solver_->factor) solver_->factor.emplace();
  if (brq_solver::SolveStatus failed =
          brq_solver::SparseLdlt::refactor(*solver_->factor, solver_->symbolic, matrix_, solver_->cache))
    refuse(*failed);
}

bool SpringSetFactor::refactor_values() {
  if (!solver_->factor) solver_->factor.emplace();
  // The refactor status is empty on success, so its negation reports success.
  return !brq_solver::SparseLdlt::refactor(*solver_->factor, solver_->symbolic, matrix_, solver_->cache);
}

void SpringSetFactor::solve(std::span<double> rhs) {
  // This needs a factor from an earlier factorise call. rhs is overwritten with the solution.
  brq_solver::SparseLdlt::solve_in_place(*solver_->factor, brq_solver::DenseColumns{rhs.data(), rhs.size(), 1});
  ++solves_;
  // The solve is counted before a non-finite entry in the solution is refused as a solve error.
  if (!std::all_of(rhs.begin(), rhs.end(), [](double v) { return std::isfinite(v); }))
    refuse(brq_solver::SolveError(brq_solver::SolveErrorKind::NonFiniteSolution, "a contact set of the soil springs"));
}

void SpringSetFactor::multiply(std::span<const SpringState> states, double share, std::span<const double> x,
                               std::span<double> y) const {
  std::fill(y.begin(), y.end(), 0.0);
  for (std::size_t c = 0; c < matrix_.n; ++c) {
    // A zero entry of x adds nothing, so its column is skipped.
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

void SpringSetFactor::multiply_magnitude_at(std::span<const SpringState> states, std::span<const double> x,
                                            std::span<const std::size_t> equations, std::span<double> y) const {
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // slot maps an equation to its place in y, with kNone for equations not asked for.
  std::vector<std::size_t> slot(matrix_.n, kNone);
  for (std::size_t i = 0; i < equations.size(); ++i) {
    const std::size_t e = equations[i];
    slot[e] = i;
    double sum = 0.0;
    // Column e stands in for row e because the matrix is symmetric, so only the rows asked for are
    // summed.
    for (std::size_t p = matrix_.colptr[e]; p < matrix_.colptr[e + 1]; ++p)
      sum += std::abs(structure_values_[p] * x[matrix_.rowind[p]]);
    y[i] = sum;
  }
  for (std::size_t j = 0; j < terms_.size(); ++j)
    if (const std::size_t i = slot[terms_[j].equation]; i != kNone)
      y[i] += kept(terms_[j], states[j], 0.0) * std::abs(x[terms_[j].equation]);
}

std::vector<std::vector<std::size_t>> SpringSetFactor::term_neighbours() const {
  // The value terms_.size() marks an equation that has no spring.
  std::vector<std::size_t> term_of(matrix_.n, terms_.size());
  for (std::size_t j = 0; j < terms_.size(); ++j) term_of[terms_[j].equation] = j;
  std::vector<std::vector<std::size_t>> out(terms_.size());
  for (std::size_t j = 0; j < terms_.size(); ++j) {
    const std::size_t c = terms_[j].equation;
    for (std::size_t p = matrix_.colptr[c]; p < matrix_.colptr[c + 1]; ++p) {
      const std::size_t i = term_of[matrix_.rowind[p]];
      // A stored zero and the term's own diagonal add no neighbour. Any other spring equation
      // stored in the column adds one.
      if (i < terms_.size() && i != j && structure_values_[p] != 0.0) out[j].push_back(i);
    }
  }
  return out;
}

}  // namespace brq_analysis::nonlinear
