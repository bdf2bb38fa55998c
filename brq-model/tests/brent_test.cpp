/*
 * Checks brent_root, which takes a bracket with its end values already evaluated. On x³ - 2x - 5
 * it must converge within 14 calls. A bracket end whose value is zero must come back without
 * calling f, a step jump must be reached by bisection, and an exhausted iteration budget must give
 * an empty result.
 */
#include "brq_model/brent.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace brq_model {
namespace {

struct Counted {
  int calls = 0;
  double operator()(double x) {
    ++calls;
    return x * x * x - 2.0 * x - 5.0;
  }
};

TEST(BrentRoot, ConvergesToTheToleranceInFewEvaluations) {
  Counted f;
  const std::optional<double> root = brent_root(f, 2.0, f(2.0), 3.0, f(3.0), {1e-14, 100});
  ASSERT_TRUE(root);
  EXPECT_NEAR(*root, 2.0945514815423265, 4e-14);
  EXPECT_LE(f.calls, 2 + 12);  // superlinear: bisection alone would need about 47
}

TEST(BrentRoot, ARootAtABracketEndNeedsNoEvaluation) {
  int calls = 0;
  const auto f = [&](double x) { return ++calls, x - 1.0; };
  EXPECT_EQ(brent_root(f, 1.0, 0.0, 4.0, 3.0, {}), 1.0);
  EXPECT_EQ(brent_root(f, -2.0, -3.0, 1.0, 0.0, {}), 1.0);
  EXPECT_EQ(calls, 0);
}

TEST(BrentRoot, AJumpIsFoundByTheBisectionSafeguard) {
  const auto step = [](double x) { return x < 0.3 ? -1.0 : 1.0; };
  const std::optional<double> root = brent_root(step, 0.0, -1.0, 1.0, 1.0, {1e-9, 200});
  ASSERT_TRUE(root);
  EXPECT_NEAR(*root, 0.3, 2e-9);
}

TEST(BrentRoot, TooFewIterationsIsAReturnedState) {
  Counted f;
  EXPECT_FALSE(brent_root(f, 2.0, f(2.0), 3.0, f(3.0), {1e-14, 3}));
  // The count is the two end values plus one evaluation per allowed iteration.
  EXPECT_EQ(f.calls, 2 + 3);
}

}  // namespace
}  // namespace brq_model
