/*
 * Checks that each SolveError kind builds its whole message by putting the detail text into a
 * fixed sentence, and that the error keeps its kind and detail unchanged.
 */
#include <gtest/gtest.h>

#include "brq_solver/solve_error.hpp"

namespace brq_solver {
namespace {

TEST(SolveError, WholeMessageWrapsTheDetail) {
  struct Case {
    SolveErrorKind kind;
    const char* text;
  };
  const Case cases[] = {
      {SolveErrorKind::NotPositiveDefinite,
       "matrix not positive-definite (D); check for a mechanism / unrestrained DOF"},
      {SolveErrorKind::NonFiniteSolution,
       "non-finite solution (D); the system is near-singular or an input is degenerate/infinite"},
      {SolveErrorKind::NearSingular,
       "near-singular system (D); the model is under-restrained (a near-mechanism) and the "
       "solution is unreliable"},
      {SolveErrorKind::Singular,
       "singular matrix (D); LDLT hit an exactly zero pivot \xE2\x80\x94 evaluate at a perturbed "
       "shift or fix the model"},
      {SolveErrorKind::Backend, "solver backend failure (D)"},
      {SolveErrorKind::Overflow,
       "overflow (D); the model's values are finite, but computing this result passes the largest finite number: "
       "check the magnitudes and units of the loads and stiffnesses"},
  };
  for (const Case& c : cases) {
    // The single detail "D" shows where each kind's message places the detail: in parentheses
    // right after its leading phrase.
    const SolveError error(c.kind, "D");
    EXPECT_STREQ(error.what(), c.text);
    EXPECT_EQ(error.kind(), c.kind);
    EXPECT_EQ(error.detail(), "D");
  }
}

TEST(SolveError, DetailWithBracesIsInsertedVerbatim) {
  // Braces in the detail are copied as they are, so the message is not built by using the detail
  // as a format string.
  const SolveError error(SolveErrorKind::Backend, "Generic({}) {x}");
  EXPECT_STREQ(error.what(), "solver backend failure (Generic({}) {x})");
}

}  // namespace
}  // namespace brq_solver
