// The pipeline's numerical kernels on hand-made matrices: the sparse product, the spring share
// of prescribed displacements and the acceptance test of solved cases (the residual gate).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_solver/sparse_cholesky.hpp"
#include "brq_testing/thread_count.hpp"
#include "static/residual_gate.hpp"

namespace {

using brq_analysis::AnalysisError;
using brq_analysis::Prescribed;
using brq_analysis::SolutionMatrix;
using brq_assembly::SpringTriplet;
using brq_solver::CscMatrix;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

CscMatrix diagonal(const std::vector<double>& d) {
  CscMatrix k;
  k.n = d.size();
  for (std::size_t j = 0; j < d.size(); ++j) {
    k.colptr.push_back(j);
    k.rowind.push_back(j);
    k.values.push_back(d[j]);
  }
  k.colptr.push_back(d.size());
  return k;
}

// s·[[1, c], [c, 1]], both triangles stored: condition (1 + c)/(1 − c).
CscMatrix coupled_pair(double s, double c) {
  CscMatrix k;
  k.n = 2;
  k.colptr = {0, 2, 4};
  k.rowind = {0, 1, 0, 1};
  k.values = {s, s * c, s * c, s};
  return k;
}

// [[4, 1, 0], [1, 5, 2], [0, 2, 6]], both triangles stored.
CscMatrix tridiagonal() {
  CscMatrix k;
  k.n = 3;
  k.colptr = {0, 2, 5, 7};
  k.rowind = {0, 1, 0, 1, 2, 1, 2};
  k.values = {4, 1, 1, 5, 2, 2, 6};
  return k;
}

TEST(SparseMatvec, FullProductOverwritingY) {
  const CscMatrix k = tridiagonal();
  const std::vector<double> x = {1.0, 0.0, -2.0};
  std::vector<double> y = {99.0, 99.0, 99.0};
  brq_analysis::sparse_matvec(k, x, y);
  EXPECT_EQ(y, (std::vector<double>{4.0, -3.0, -12.0}));
}

TEST(SparseMatvec, ShortVectorsAreRefused) {
  const CscMatrix k = tridiagonal();
  std::vector<double> short_x = {1.0, 2.0}, y(3), x = {1.0, 2.0, 3.0}, short_y(2);
  EXPECT_THROW(brq_analysis::sparse_matvec(k, short_x, y), std::invalid_argument);
  EXPECT_THROW(brq_analysis::sparse_matvec(k, x, short_y), std::invalid_argument);
}

TEST(SpringCorrection, OnlyFreeRowsTiedToPrescribedColumnsMove) {
  // Full indices 0..3; 1 is blocked (prescribed), the others free as equations 0, 1, 2.
  const std::vector<std::optional<std::size_t>> map = {0, std::nullopt, 1, 2};
  struct Case {
    const char* name;
    std::vector<SpringTriplet> springs;
    std::vector<Prescribed> prescribed;
    std::vector<double> expected;
  };
  const std::vector<Case> cases = {
      {"free row tied to a prescribed column", {{0, 1, 2.0}}, {{1, 0.5}}, {-1.0, 0.0, 0.0}},
      {"zero stiffness ignored", {{0, 1, 0.0}}, {{1, 0.5}}, {0.0, 0.0, 0.0}},
      {"blocked row contributes nothing", {{1, 1, 3.0}}, {{1, 0.5}}, {0.0, 0.0, 0.0}},
      {"column not prescribed", {{2, 3, 3.0}}, {{1, 0.5}}, {0.0, 0.0, 0.0}},
      {"first prescribed entry of the column", {{3, 1, 1.0}}, {{1, 0.25}, {1, 4.0}}, {0.0, 0.0, -0.25}},
      {"every spring in order", {{0, 1, 1.0}, {2, 1, -2.0}, {0, 1, 1.0}}, {{1, 1.0}}, {-2.0, 2.0, 0.0}},
      {"no prescribed displacement", {{0, 1, 2.0}}, {}, {0.0, 0.0, 0.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> f(3, 0.0);
    brq_analysis::fold_spring_kfp_into(c.springs, map, c.prescribed, f);
    EXPECT_EQ(f, c.expected);
  }
  // A NaN stiffness is not skipped: it poisons the load vector and the residual gate reports it.
  std::vector<double> f(3, 0.0);
  const std::vector<SpringTriplet> nan_spring = {{0, 1, kNaN}};
  const std::vector<Prescribed> prescribed = {{1, 0.5}};
  brq_analysis::fold_spring_kfp_into(nan_spring, map, prescribed, f);
  EXPECT_TRUE(std::isnan(f[0]));
}

struct Gate {
  CscMatrix k;
  brq_solver::CholeskyFactor factor;
  std::vector<brq_model::LoadCase> cases;

  // The factor is of `factored`, the residual measured against `actual`: a stand-in for a
  // factor whose round-off leaves a large residual on a near-singular stiffness.
  Gate(const CscMatrix& actual, brq_solver::CholeskyFactor factored, std::size_t count)
      : k(actual), factor(std::move(factored)) {
    for (std::size_t i = 0; i < count; ++i)
      cases.push_back(brq_model::LoadCase{static_cast<std::int64_t>(10 + i), std::nullopt, {}});
  }
  Gate(const std::vector<double>& actual, const std::vector<double>& factored, std::size_t count)
      : Gate(diagonal(actual), brq_solver::SparseCholesky::factor(diagonal(factored)).value(), count) {}
  SolutionMatrix solve(const std::vector<std::vector<double>>& loads) const {
    SolutionMatrix u(k.n, std::max<std::size_t>(loads.size(), 1));
    for (std::size_t i = 0; i < loads.size(); ++i)
      std::copy(loads[i].begin(), loads[i].end(), u.column(i).begin());
    brq_solver::SparseCholesky::solve_in_place(factor, {u.values.data(), u.rows, u.cols});
    return u;
  }
  std::string run(const std::vector<std::vector<double>>& loads, SolutionMatrix& u) const {
    try {
      brq_analysis::detail::gate_residuals(k, factor, cases, loads.size(), loads, u, std::nullopt);
    } catch (const AnalysisError& e) {
      return e.what();
    }
    return "";
  }
};

TEST(ResidualGate, NearSingularTextShowsCaseIdAndTwoDecimalExponent) {
  // u = 2 from the factor of 1; the step d = 2 − 0.95·2 = 0.1 against u' = 2.1 (4.76e-2), then
  // 2 − 0.95·2.1 = 0.005 against 2.105: 2.38e-3, past the line after two steps.
  const Gate gate({0.95}, {1.0}, 1);
  const std::vector<std::vector<double>> loads = {{2.0}};
  SolutionMatrix u = gate.solve(loads);
  EXPECT_EQ(gate.run(loads, u),
            "solve error: near-singular system (load case 10: relative correction "
            "\u2016S\u00b7du\u2016/\u2016S\u00b7u\u2016 = 2.38e-3 with S = \u221adiag(K) (after two refinement "
            "steps); the model is near-singular \u2014 check for a near-mechanism or under-restrained DOF); the "
            "model is under-restrained (a near-mechanism) and the solution is unreliable");
}

// The factor of the pair of condition 1999 for the pair scaled by 1 − 5e-4: the backward error, 2.5e-4,
// does not certify a solution of that condition; the step moves it by 5e-4 of its size, and the
// refined column, (1 − 2.5e-7)·K⁻¹·F, is kept.
const double kShrink = 1.0 - 5e-4;
Gate moderately_wrong_factor(std::size_t count) {
  return Gate(coupled_pair(kShrink, 0.999), brq_solver::SparseCholesky::factor(coupled_pair(1.0, 0.999)).value(), count);
}

TEST(ResidualGate, OneRefinementRescuesAModerateError) {
  const Gate gate = moderately_wrong_factor(2);
  const std::vector<std::vector<double>> loads = {{1.0, 1.0}, {0.0, 0.0}};
  SolutionMatrix u = gate.solve(loads);
  u.column(1)[0] = 123.0;  // a zero load is accepted unchecked, whatever its column holds
  EXPECT_EQ(gate.run(loads, u), "");
  const double refined = (1.0 - 2.5e-7) / (kShrink * 1.999);
  EXPECT_NEAR(u.column(0)[0], refined, 1e-12 * refined);
  EXPECT_NEAR(u.column(0)[1], refined, 1e-12 * refined);
  EXPECT_EQ(u.column(1)[0], 123.0);
}

// A solution whose backward error, against the factor's condition, certifies it is kept to the bit.
TEST(ResidualGate, CertifiedColumnsStandUnrefined) {
  const Gate gate({4.0, 9.0, 0.25}, {4.0, 9.0, 0.25}, 1);
  const std::vector<std::vector<double>> loads = {{1.0, -3.0, 0.1}};
  SolutionMatrix u = gate.solve(loads);
  const SolutionMatrix before = u;
  EXPECT_EQ(gate.run(loads, u), "");
  EXPECT_TRUE(brq_testing::SameBits{}(u.values, before.values));
}

// Cases are checked in blocks sharing one pass over K: a full block (8..15), lone loaded cases
// in partial blocks (3, 17) and unloaded columns left as they are, each refined column written
// back to its own case.
TEST(ResidualGate, RefinedColumnsReturnToTheirCasesAcrossBlocks) {
  const Gate gate = moderately_wrong_factor(20);
  std::vector<std::vector<double>> loads(20, std::vector<double>{0.0, 0.0});
  const auto loaded = [](std::size_t i) { return i == 3 || i == 17 || (i >= 8 && i < 16); };
  for (std::size_t i = 0; i < loads.size(); ++i)
    if (loaded(i)) loads[i] = {double(i + 1), double(i + 1)};
  SolutionMatrix u = gate.solve(loads);
  for (std::size_t i = 0; i < loads.size(); ++i)
    if (!loaded(i)) u.column(i)[1] = 123.0;
  ASSERT_EQ(gate.run(loads, u), "");
  const double refined = (1.0 - 2.5e-7) / (kShrink * 1.999);
  for (std::size_t i = 0; i < loads.size(); ++i) {
    SCOPED_TRACE(i);
    if (loaded(i)) {
      EXPECT_NEAR(u.column(i)[0], refined * double(i + 1), 1e-12 * refined * double(i + 1));
      EXPECT_NEAR(u.column(i)[1], refined * double(i + 1), 1e-12 * refined * double(i + 1));
    } else {
      EXPECT_EQ(u.column(i)[0], 0.0);
      EXPECT_EQ(u.column(i)[1], 123.0);
    }
  }
}

TEST(ResidualGate, FirstFailingCaseInCaseOrderIsReportedAndNothingWrittenBack) {
  const Gate gate({0.5}, {1.0}, 64);
  std::vector<std::vector<double>> loads(64, std::vector<double>{0.0});
  loads[9] = {1.0};
  loads[40] = {kNaN};
  loads[50] = {3.0};
  // The message, and whether the solution stayed as it was (column 40 holds NaN: compare bits).
  const auto gate_run = [&] {
    SolutionMatrix u = gate.solve(loads);
    const SolutionMatrix before = u;
    const std::string message = gate.run(loads, u);
    return std::pair{message, brq_testing::SameBits{}(u.values, before.values)};
  };
  const auto [message, untouched] = gate_run();
  EXPECT_EQ(message.rfind("solve error: near-singular system (load case 19: relative correction", 0), 0u) << message;
  EXPECT_TRUE(untouched);
  EXPECT_TRUE(brq_testing::same_on_any_thread_count(gate_run));
}

TEST(ResidualGate, NaNLoadIsNearSingularNotAccepted) {
  const Gate gate({1.0}, {1.0}, 1);
  const std::vector<std::vector<double>> loads = {{kNaN}};
  SolutionMatrix u = gate.solve(loads);
  const std::string message = gate.run(loads, u);
  // A correction that is not finite is not quoted as a number.
  EXPECT_NE(message.find("near-singular system (load case 10: relative correction \u2016S\u00b7du\u2016/\u2016S\u00b7u\u2016 "
                         "is not finite with S = \u221adiag(K) (after one refinement step)"),
            std::string::npos)
      << message;
}

// A change of units scales K by a diagonal S·K·S and the loads by S: powers of two for S keep every
// rounding as it was, so the verdict, the quoted correction and the refined solution (scaled back)
// are those of the first units to the bit, whichever mix of large and small rows the scaling makes.
TEST(ResidualGate, VerdictDoesNotDependOnUnits) {
  const std::vector<double> units = {std::ldexp(1.0, -40), std::ldexp(1.0, 30), 1.0};
  const auto run_in = [&](bool scaled, const std::vector<double>& actual) {
    std::vector<double> k = actual, factored = {1.0, 1.0, 1.0}, load = {1.0, -2.0, 0.5};
    for (std::size_t i = 0; scaled && i < k.size(); ++i) {
      k[i] *= units[i] * units[i];
      factored[i] *= units[i] * units[i];
      load[i] *= units[i];
    }
    const Gate gate(k, factored, 1);
    const std::vector<std::vector<double>> loads = {load};
    SolutionMatrix u = gate.solve(loads);
    const std::string verdict = gate.run(loads, u);
    for (std::size_t i = 0; scaled && i < k.size(); ++i) u.values[i] *= units[i];
    return std::pair{verdict, u.values};
  };
  for (const std::vector<double>& actual : {std::vector<double>{0.9995, 0.9998, 0.9999}, std::vector<double>{0.9995, 0.9, 1.0}}) {
    const auto plain = run_in(false, actual);
    EXPECT_EQ(run_in(true, actual), plain);
    EXPECT_EQ(plain.first.empty(), actual[1] > 0.99) << plain.first;
  }
}

// Loads near the largest double overflow the sums of the test: they are gated on the system scaled
// by a power of two, and at 2^k the verdict, the correction in the message and the refined
// solution are those at 1, to the bit. At 2^1022 the plain check would divide a finite residual
// by an infinite sum and pass a near-mechanism.
TEST(ResidualGate, HugeLoadsGetTheVerdictOfTheirScaledSystem) {
  const auto refined_at = [](int k) {
    const Gate gate = moderately_wrong_factor(1);
    const std::vector<std::vector<double>> loads = {{std::ldexp(1.0, k), std::ldexp(1.0, k)}};
    SolutionMatrix u = gate.solve(loads);
    EXPECT_EQ(gate.run(loads, u), "") << k;
    return std::vector<double>{std::ldexp(u.column(0)[0], -k), std::ldexp(u.column(0)[1], -k)};
  };
  const auto near_singular_at = [](int k) {
    const Gate gate({0.95}, {1.0}, 1);
    const std::vector<std::vector<double>> loads = {{std::ldexp(1.0, k)}};
    SolutionMatrix u = gate.solve(loads);
    return gate.run(loads, u);
  };
  const std::vector<double> at_one = refined_at(0);
  const std::string verdict = near_singular_at(0);
  ASSERT_NE(verdict.find("= 2.38e-3 with S"), std::string::npos) << verdict;
  for (const int k : {512, 1000, 1022, 1023}) {
    SCOPED_TRACE(k);
    EXPECT_EQ(refined_at(k), at_one);
    EXPECT_EQ(near_singular_at(k), verdict);
  }
}

// A well-posed solve of finite loads whose displacements do not fit in a double is an overflow,
// named by its unknown, not a near-singular system: with loads whose norm overflows, and with
// loads of a norm that fits, where only K·u's sums overflow.
TEST(ResidualGate, DisplacementsPastTheLargestDoubleAreAnOverflow) {
  struct Case {
    const char* name;
    std::vector<double> k;
    std::vector<double> loads;
    const char* unknown;
  };
  const Case cases[] = {
      {"the loads' norm overflows", {1e-10, 1.0}, {1e300, 1.0}, "of equation 0"},
      {"the loads' norm fits", {1.0, 1e-250}, {1.0, 1e100}, "of equation 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Gate gate(c.k, c.k, 1);
    const std::vector<std::vector<double>> loads = {c.loads};
    SolutionMatrix u = gate.solve(loads);
    EXPECT_EQ(gate.run(loads, u),
              std::string("solve error: overflow (load case 10: displacement ") + c.unknown +
                  "); the model's values are finite, but computing this result passes the largest finite number: "
                  "check the magnitudes and units of the loads and stiffnesses");
  }
}

}  // namespace
