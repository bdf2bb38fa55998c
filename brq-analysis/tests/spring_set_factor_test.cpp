// The factor of a set of springs on a chain of three equations (a structure free to translate as
// a whole, a spring on each equation): the exact set is solved with its own factor only when no
// part is left free, and the springs are grouped by the equations the structure couples.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "nonlinear/spring_set_factor.hpp"

namespace {

using brq_analysis::nonlinear::SpringSetFactor;
using brq_analysis::nonlinear::SpringState;
using brq_analysis::nonlinear::SpringTerm;

constexpr double kNoCap = std::numeric_limits<double>::infinity();

// The chain K₀ = [[1,-1,0],[-1,2,-1],[0,-1,1]] plus `spring` on every diagonal, both triangles.
brq_solver::CscMatrix chain(double spring) {
  return brq_solver::CscMatrix{
      3, {0, 2, 5, 7}, {0, 1, 0, 1, 2, 1, 2}, {1 + spring, -1, -1, 2 + spring, -1, -1, 1 + spring}};
}

std::vector<SpringTerm> springs_on(const std::vector<std::size_t>& equations) {
  std::vector<SpringTerm> out;
  for (std::size_t e : equations) out.push_back(SpringTerm{out.size(), e, 1.0, 0.0, kNoCap});
  return out;
}

TEST(SpringSetFactor, TheExactSetIsFactorisedOnlyWhenItLeavesNoPartFree) {
  const std::vector<SpringTerm> terms = springs_on({0, 1, 2});
  SpringSetFactor factor(chain(1.0), chain(0.0), terms);
  using enum SpringState;
  EXPECT_TRUE(factor.factorise_exact(std::vector{Contact, Contact, Contact}));
  // Every spring lifted: the chain translates freely.
  EXPECT_FALSE(factor.factorise_exact(std::vector{AtLower, AtLower, AtLower}));
  // The chain hangs from its first spring: a cantilever whose tip force moves it 1, 2, 3.
  ASSERT_TRUE(factor.factorise_exact(std::vector{Contact, AtLower, AtLower}));
  std::vector<double> x{0.0, 0.0, 1.0};
  factor.solve(x);
  EXPECT_NEAR(x[0], 1.0, 1e-14);
  EXPECT_NEAR(x[1], 2.0, 1e-14);
  EXPECT_NEAR(x[2], 3.0, 1e-14);
  // A set that leaves a part free is still factorised with the held springs' shares.
  factor.factorise_near_exact(std::vector{AtLower, AtLower, AtLower});
  x = {0.0, 0.0, 0.0};
  factor.solve(x);
  EXPECT_EQ(x, (std::vector<double>{0.0, 0.0, 0.0}));
}

TEST(SpringSetFactor, SpringsAreNeighboursWhereTheStructureCouplesTheirEquations) {
  const std::vector<SpringTerm> all = springs_on({0, 1, 2});
  const SpringSetFactor chained(chain(1.0), chain(0.0), all);
  EXPECT_EQ(chained.term_neighbours(), (std::vector<std::vector<std::size_t>>{{1}, {0, 2}, {1}}));
  // The ends of the chain are not coupled to each other.
  const std::vector<SpringTerm> ends = springs_on({0, 2});
  const SpringSetFactor apart(chain(1.0), chain(0.0), ends);
  EXPECT_EQ(apart.term_neighbours(), (std::vector<std::vector<std::size_t>>{{}, {}}));
}

}  // namespace

TEST(SpringSetFactor, TheSizeOfTheTermsAtAFewEquationsIsThatOfTheWholeProduct) {
  // Springs on the two ends only, one in contact: the middle row has no spring of its own.
  const std::vector<SpringTerm> terms = springs_on({0, 2});
  const SpringSetFactor factor(chain(1.0), chain(0.0), terms);
  using enum SpringState;
  const std::vector<SpringState> states{Contact, AtLower};
  const std::vector<double> x{-2.0, 3.0, -5.0};
  std::vector<double> whole(3);
  factor.multiply_magnitude(states, x, whole);
  EXPECT_EQ(whole, (std::vector<double>{7.0, 13.0, 8.0}));
  const std::vector<std::size_t> rows{2, 0, 1};
  std::vector<double> some(rows.size());
  factor.multiply_magnitude_at(states, x, rows, some);
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(some[i], whole[rows[i]]) << "row " << rows[i];
}
