// The contact search along a mechanism of its set: a motion that moves no spring has nothing to
// stop it, whichever way it is taken, and ends in the no-equilibrium refusal of the load case. A
// step whose fall rounding hides ends the search only at a point in balance.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "brq_analysis/analysis_error.hpp"
#include "error_text.hpp"
#include "nonlinear/spring_newton.hpp"

namespace {

using brq_analysis::nonlinear::ContactProblem;
using brq_analysis::nonlinear::NewtonStep;
using brq_analysis::nonlinear::SpringSetFactor;
using brq_analysis::nonlinear::SpringState;
using brq_analysis::nonlinear::SpringTerm;

// Two free equations on their diagonals: a no-tension spring of stiffness 2 on equation 0, and
// equation 1 that no spring touches.
brq_solver::CscMatrix two_diagonal(double first, double second) {
  return brq_solver::CscMatrix{2, {0, 1, 2}, {0, 1}, {first, second}};
}

TEST(SpringNewton, AMechanismThatMovesNoSpringIsRefusedAsNoEquilibrium) {
  const std::vector<SpringTerm> terms{SpringTerm{0, 0, 2.0, 0.0, std::numeric_limits<double>::infinity()}};
  SpringSetFactor factor(two_diagonal(3.0, 1.0), two_diagonal(1.0, 1.0), terms);
  const brq_model::LoadCase load_case{7, std::nullopt, {}};
  // The loads along the motion: none (a balanced part, nothing to rest on either way), and a force
  // that drives it.
  for (double along : {0.0, 1.0}) {
    SCOPED_TRACE(::testing::Message() << "load along the motion " << along);
    const std::vector<double> load{0.0, along};
    const ContactProblem problem{factor, terms, load};
    // The set's solve, one solve of the factor each, finds the motion of equation 1 alone; the
    // spring stands lifted at 0.5.
    const brq_analysis::nonlinear::NewtonSolve mechanism = [&](std::span<const SpringState> states,
                                                               std::span<const double>) {
      factor.factorise(states, 1e-8);
      std::vector<double> x{0.0, 0.0};
      factor.solve(x);
      return std::optional<NewtonStep>(NewtonStep{NewtonStep::Kind::Mechanism, {0.0, 1.0}});
    };
    const std::uint64_t allowed = factor.solves() + 10;
    const std::string text = test_support::error_text<brq_analysis::AnalysisError>(
        [&] { brq_analysis::nonlinear::settle_set(problem, 0.0, mechanism, {0.5, 0.0}, allowed, load_case); });
    EXPECT_NE(text.find("no equilibrium in load case 7: the loads lift the structure off its springs"),
              std::string::npos)
        << text;
  }
}

TEST(SpringNewton, AHeldSpringThatAlreadyTouchesStopsABalancedPartAtOnce) {
  // Two springs; spring 0 held although pressed (released with a group that pulled), and the
  // set's solve finds the motion of its equation, which the loads do not drive.
  const double no_cap = std::numeric_limits<double>::infinity();
  const std::vector<SpringTerm> terms{SpringTerm{0, 0, 2.0, 0.0, no_cap}, SpringTerm{1, 1, 2.0, 0.0, no_cap}};
  SpringSetFactor factor(two_diagonal(3.0, 3.0), two_diagonal(1.0, 1.0), terms);
  const std::vector<double> load{0.0, 0.0};
  const ContactProblem problem{factor, terms, load};
  const brq_model::LoadCase load_case{7, std::nullopt, {}};
  int calls = 0;
  std::vector<SpringState> solved_with;
  const brq_analysis::nonlinear::NewtonSolve solve = [&](std::span<const SpringState> states,
                                                         std::span<const double>) -> std::optional<NewtonStep> {
    factor.factorise(states, 1e-8);
    std::vector<double> x{0.0, 0.0};
    factor.solve(x);
    if (++calls == 1) return NewtonStep{NewtonStep::Kind::Mechanism, {1.0, 0.0}};
    solved_with.assign(states.begin(), states.end());
    return NewtonStep{NewtonStep::Kind::Point, x};
  };
  using enum SpringState;
  const std::optional<brq_analysis::nonlinear::ContactPoint> settled = brq_analysis::nonlinear::settle_set(
      problem, 0.0, solve, {-0.5, -1.0}, {AtLower, Contact}, 20, factor.solves() + 10, load_case);
  ASSERT_TRUE(settled.has_value());
  EXPECT_EQ(solved_with, (std::vector<SpringState>{Contact, Contact}));
}

TEST(SpringNewton, AStepWhoseFallRoundingHidesDoesNotEndAtAPointOutOfBalance) {
  // One equation of stiffness 1 on a no-tension spring of stiffness 1, lifted by a force of 1: the
  // answer stands at 1, the spring lifted. From 0.5 (lifted, half the force out of balance), the
  // first solve gives a point whose energy the residual at 0.5 ranks above it, as the rounding of a
  // long lifted end's bending terms can; the later solves give each set's own point.
  const std::vector<SpringTerm> terms{SpringTerm{0, 0, 1.0, 0.0, std::numeric_limits<double>::infinity()}};
  SpringSetFactor factor(brq_solver::CscMatrix{1, {0, 1}, {0}, {2.0}}, brq_solver::CscMatrix{1, {0, 1}, {0}, {1.0}},
                         terms);
  const std::vector<double> load{1.0};
  const ContactProblem problem{factor, terms, load};
  const brq_model::LoadCase load_case{7, std::nullopt, {}};
  int calls = 0;
  const brq_analysis::nonlinear::NewtonSolve solve = [&](std::span<const SpringState> states,
                                                         std::span<const double>) -> std::optional<NewtonStep> {
    factor.factorise(states, 0.0);
    std::vector<double> x = problem.set_load(states, 0.0);
    factor.solve(x);
    if (++calls == 1) x = {-0.5};
    return NewtonStep{NewtonStep::Kind::Point, x};
  };
  const std::optional<brq_analysis::nonlinear::ContactPoint> settled = brq_analysis::nonlinear::settle_set(
      problem, 0.0, solve, {0.5}, {SpringState::AtLower}, 0, factor.solves() + 10, load_case);
  ASSERT_TRUE(settled.has_value());
  EXPECT_NEAR(settled->u[0], 1.0, 1e-15);
  EXPECT_EQ(settled->states, std::vector<SpringState>{SpringState::AtLower});
}

}  // namespace

TEST(SpringNewton, ASpringSwitchesOnlyBeyondTheRoundingOfTheForcesAtItsEquation) {
  // A no-tension spring of stiffness 1 on an equation whose structure stiffness sets the size of
  // its terms: a reaction 1e-3 past its bound switches it beside terms of 1e3, and is their
  // rounding beside terms of 1e11. Equation 1, without a spring, keeps the structure's terms large.
  const double no_cap = std::numeric_limits<double>::infinity();
  const std::vector<SpringTerm> terms{SpringTerm{0, 0, 1.0, 0.0, no_cap}};
  const std::vector<double> load{0.0, 0.0};
  using enum SpringState;
  struct Case {
    double structure;
    SpringState state;
    double s;
    bool holds;
  };
  for (const Case& c : {Case{1e6, Contact, 1e-3, false}, Case{1e14, Contact, 1e-3, true},
                        Case{1e6, AtLower, -1e-3, false}, Case{1e14, AtLower, -1e-3, true},
                        Case{1e6, Contact, -1.0, true}, Case{1e6, AtLower, 1.0, true}}) {
    SCOPED_TRACE(::testing::Message() << "structure " << c.structure << ", s " << c.s);
    SpringSetFactor factor(two_diagonal(c.structure + 1.0, 1.0), two_diagonal(c.structure, 1.0), terms);
    const ContactProblem problem{factor, terms, load};
    const std::vector<double> u{c.s, 1.0};
    EXPECT_EQ(problem.states_hold_at(std::vector<SpringState>{c.state}, u), c.holds);
  }
}
