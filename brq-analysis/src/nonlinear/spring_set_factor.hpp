// The structure with a set of its springs lifted, factorised on one symbolic analysis: the
// structure without the springs, plus on the diagonal of each spring's equation its stiffness in
// contact, and a share of the structure's own diagonal there when held. Only values change from one set to the next, so
// each set costs a numeric refactorisation. The structure is kept apart from the springs: a stiff
// spring subtracted from a diagonal would leave the structure's own stiffness there to rounding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "brq_solver/csc_matrix.hpp"
#include "nonlinear/spring_law.hpp"

namespace brq_analysis::nonlinear {

// Share of the structure's diagonal that a held spring keeps in the factor of an exact set: it
// keeps every mechanism some 1e6 above rounding, and only motions ten billion times softer than
// the structure there see it.
inline constexpr double kNearExactShare = 1e-10;

class SpringSetFactor {
 public:
  // `full`: the full elastic structure (every spring acting), both triangles; `structure`: the same
  // without the terms, whose pattern `full`'s holds. `stages`, when given, steer the ordering as the
  // static pipeline's factor was steered (StaticPipeline::elimination_stages).
  SpringSetFactor(const brq_solver::CscMatrix& full, const brq_solver::CscMatrix& structure,
                  std::span<const SpringTerm> terms, std::span<const std::int64_t> stages = {});
  ~SpringSetFactor();
  SpringSetFactor(const SpringSetFactor&) = delete;
  SpringSetFactor& operator=(const SpringSetFactor&) = delete;

  // Factorises the structure whose held terms (state not Contact) keep `share` of their held
  // stiffness.
  // Throws AnalysisError (Solve) when the factorisation fails.
  void factorise(std::span<const SpringState> states, double share);
  // Factorises the exact set (held terms without stiffness) and tells whether every pivot stands
  // positive clear of rounding against its equation's diagonal. False for a set that leaves a
  // part free (its last pivot is rounding): the factor is then not to be solved with.
  bool factorise_exact(std::span<const SpringState> states);
  // The same with each held term keeping kNearExactShare of its held stiffness (the structure's own
  // diagonal at its equation): the exact set, positive definite, perturbed far below the stiffness
  // of the structure that the held spring leaves.
  void factorise_near_exact(std::span<const SpringState> states);
  // The stiffness held term j kept in the last factorisation.
  double held_kept(std::size_t j) const { return held_kept_[j]; }
  // rhs ← M⁻¹·rhs with the last factorisation; counts one solve. Throws AnalysisError (Solve) when
  // the solution is not finite.
  void solve(std::span<double> rhs);
  // y = K·x with the held terms keeping `share` of their stiffness (0: the exact set).
  void multiply(std::span<const SpringState> states, double share, std::span<const double> x,
                std::span<double> y) const;
  // y = |K|·|x| for the exact set: the size of the terms of K·x.
  void multiply_magnitude(std::span<const SpringState> states, std::span<const double> x, std::span<double> y) const;
  // y[i] = (|K|·|x|)[equations[i]] for the exact set: the rows of multiply_magnitude at a few
  // equations, at the cost of their columns (K is symmetric).
  void multiply_magnitude_at(std::span<const SpringState> states, std::span<const double> x,
                             std::span<const std::size_t> equations, std::span<double> y) const;

  std::size_t order() const { return matrix_.n; }
  // Per term, the other terms whose equations the structure couples with its own.
  std::vector<std::vector<std::size_t>> term_neighbours() const;
  std::uint64_t solves() const { return solves_; }
  // Counts a solve made without the factor (a dense step of the same set), which the pass cap bounds.
  void count_solve() { ++solves_; }

 private:
  struct Solver;
  void refactor(std::span<const SpringState> states);
  // Refactorises the current values; false when a pivot is exactly zero or not finite.
  bool refactor_values();
  brq_solver::CscMatrix matrix_;           // values rewritten for each set
  std::vector<double> structure_values_;   // the structure without the terms, on matrix_'s pattern
  std::vector<std::size_t> diagonal_;      // per term, the position of its diagonal entry
  std::vector<std::size_t> equation_diagonal_;  // per equation, the position of its diagonal entry
  std::vector<double> held_kept_;          // per term, its stiffness when held in the last factorisation
  std::span<const SpringTerm> terms_;
  std::unique_ptr<Solver> solver_;
  std::uint64_t solves_ = 0;
};

}  // namespace brq_analysis::nonlinear
