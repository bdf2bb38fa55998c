// Line-search acceptance on a two-DOF tangent: one stiff (axial) and one soft (bending) freedom.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "brq_analysis/nonlinear/line_search.hpp"
#include "brq_analysis/nonlinear/norms.hpp"
#include "brq_assembly/triplets.hpp"
#include "brq_solver/sparse_ldlt.hpp"

namespace {

using brq_analysis::nonlinear::accept_trial;
using brq_analysis::nonlinear::FactorSlots;
using brq_analysis::nonlinear::inf_norm;
using brq_analysis::nonlinear::newton_correction_contracts;
using brq_analysis::nonlinear::refactor_kt;

TEST(LineSearch, AcceptsALowerResidualNormOrALowerResidualEnergyButNeverNonFinite) {
  FactorSlots slots;
  // Tangent diag(1e6, 1), with one stiff and one soft freedom. Its factor is stored in slots and
  // used by accept_trial.
  ASSERT_FALSE(refactor_kt(slots, brq_assembly::csc_from_triplets(2, std::vector<brq_assembly::Triplet>{
                                                                         {0, 0, 1e6}, {1, 1, 1.0}})));
  // du = K⁻¹·r, so both the reference energy du·r and the reference norm are 1.
  const std::vector<double> r = {0.0, 1.0}, du = {0.0, 1.0};  // |du·r| = 1
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::vector<double> r_t;
    double tol_t;
    bool accepted;
  };
  // The energy is r_t·K⁻¹·r_t. {100, 0} gives 1e4/1e6 = 1e-2 < 1 and passes despite norm 100.
  // {2000, 0} gives 4e6/1e6 = 4 and fails, and {0, 1.5} fails on both norm and energy.
  const Case cases[] = {
      {"smaller norm", {0.0, 0.5}, 0.0, true},
      {"within the trial tolerance", {0.0, 2.0}, 3.0, true},
      {"large residual on the stiff freedom: energy 1e-2", {100.0, 0.0}, 0.0, true},
      {"larger norm and energy", {0.0, 1.5}, 0.0, false},
      {"larger norm, energy 4 on the stiff freedom", {2000.0, 0.0}, 0.0, false},
      {"NaN entry", {nan, 0.0}, inf, false},
      {"infinite entry", {inf, 0.0}, inf, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // tol_t lets a larger norm through: norm 2 passes under tolerance 3.
    EXPECT_EQ(accept_trial(slots, du, r, inf_norm(r), c.r_t, inf_norm(c.r_t), c.tol_t), c.accepted);
  }
}

brq_solver::CscMatrix diagonal(double stiff, double soft) {
  return brq_assembly::csc_from_triplets(2, std::vector<brq_assembly::Triplet>{{0, 0, stiff}, {1, 1, soft}});
}

// The trial's own correction K_t⁻¹·r_t against half the step that reached it (step norm 1 here).
TEST(LineSearch, TrialPassesWhenItsOwnNewtonCorrectionIsAtMostHalfTheStep) {
  FactorSlots slots;
  // This factor only supplies the symbolic analysis, which each 2×2 diagonal trial tangent reuses.
  ASSERT_FALSE(refactor_kt(slots, diagonal(1.0, 1.0)));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    double k_stiff, k_soft;
    std::vector<double> r_t;
    bool passes;
  };
  // The correction K_t⁻¹·r_t is weighed against 0.5 of the unit step. 100/1e6 = 1e-4 passes, 0.5
  // passes at equality and 0.6 fails. A zero pivot or a NaN residual fails instead of yielding a
  // correction.
  const Case cases[] = {
      {"large residual on the stiff freedom, correction 1e-4", 1e6, 1.0, {100.0, 0.0}, true},
      {"correction exactly half the step", 1e6, 1.0, {0.0, 0.5}, true},
      {"correction 0.6 along the soft freedom", 1e6, 1.0, {0.0, 0.6}, false},
      {"exactly zero pivot at the trial", 1e6, 0.0, {100.0, 0.0}, false},
      {"NaN in the residual", 1e6, 1.0, {nan, 0.0}, false},
  };
  std::optional<brq_solver::LdltFactor> trial;
  brq_analysis::nonlinear::LowRankRest symmetric;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(newton_correction_contracts(trial, symmetric, *slots.symbolic, diagonal(c.k_stiff, c.k_soft), c.r_t, 1.0),
              c.passes);
  }
  // After a pass the slot holds the trial's tangent, ready for the next iteration.
  ASSERT_TRUE(newton_correction_contracts(trial, symmetric, *slots.symbolic, diagonal(4.0, 2.0), std::vector<double>{0.4, 0.2}, 1.0));
  // K_t = diag(4, 2) with r_t = {0.4, 0.2} gives the correction {0.1, 0.1}, which passes. Solving
  // with the kept factor maps {4, 2} back to {1, 1}, which shows the slot holds diag(4, 2).
  std::vector<double> x = {4.0, 2.0};
  brq_solver::SparseLdlt::solve_in_place(*trial, {x.data(), 2, 1});
  EXPECT_DOUBLE_EQ(x[0], 1.0);
  EXPECT_DOUBLE_EQ(x[1], 1.0);
}

}  // namespace
