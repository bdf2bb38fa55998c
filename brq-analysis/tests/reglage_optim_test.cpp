#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "brq_analysis/reglage/optim.hpp"

namespace {

using brq_analysis::reglage::RegNorm;
using namespace brq_analysis::reglage::optim;
using Kind = ConstraintRef::Kind;

LinRow row(Kind kind, std::size_t index, std::vector<double> a, double b) { return LinRow{{kind, index}, std::move(a), b}; }

OptimProblem problem(std::vector<double> weights, std::vector<LinRow> eq = {}, std::vector<LinRow> ineq = {}) {
  const std::size_t n = weights.size();
  return OptimProblem{std::move(weights), std::move(eq), std::move(ineq), n};
}

void expect_kkt_small(const OptimSolution& s) {
  EXPECT_LE(s.kkt.stationarity, 1e-9);
  EXPECT_LE(s.kkt.primal_feasibility, 1e-9);
  EXPECT_LE(s.kkt.dual_feasibility, 1e-9);
  EXPECT_LE(s.kkt.complementarity, 1e-9);
}

std::string error_of(const OptimProblem& p, RegNorm norm) {
  try {
    solve(p, norm);
  } catch (const OptimError& e) {
    return e.what();
  }
  return "no error";
}

// x1 + x2 = 1 with weights (1, 2): each norm's optimum, objective and equality multiplier.
TEST(ReglageOptim, SumToOneUnderEachNorm) {
  struct Case {
    RegNorm norm;
    double x1, x2, objective, lambda;
  };
  const Case cases[] = {
      {RegNorm::L2, 0.8, 0.2, 0.8, -1.6},
      {RegNorm::L1, 1.0, 0.0, 1.0, -1.0},
      {RegNorm::Linf, 2.0 / 3.0, 1.0 / 3.0, 2.0 / 3.0, -2.0 / 3.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.norm));
    for (double scale : {1.0, 10.0}) {
      const OptimSolution s = solve(problem({scale, 2 * scale}, {row(Kind::TargetEquality, 0, {1, 1}, 1)}), c.norm);
      const double factor = c.norm == RegNorm::L2 ? scale * scale : scale;
      EXPECT_NEAR(s.x[0], c.x1, 1e-12);
      EXPECT_NEAR(s.x[1], c.x2, 1e-12);
      EXPECT_NEAR(s.objective, c.objective * factor, 1e-12 * factor);
      ASSERT_EQ(s.equality_multipliers.size(), 1u);
      EXPECT_NEAR(s.equality_multipliers[0], c.lambda * factor, 1e-12 * factor);
      expect_kkt_small(s);
    }
  }
}

// In the caller's weights a zero stays zero and a product past the largest double is infinite,
// never NaN: the tuning refuses the latter naming the weight.
TEST(ReglageOptim, WeightsPastTheSquareRootOfTheLargestDouble) {
  for (RegNorm norm : {RegNorm::L1, RegNorm::L2, RegNorm::Linf}) {
    SCOPED_TRACE(static_cast<int>(norm));
    const OptimSolution s = solve(problem({1e200, 1e200}, {}, {row(Kind::TargetUpper, 0, {1, 1}, 1)}), norm);
    EXPECT_EQ(s.x, (std::vector<double>{0, 0}));
    EXPECT_EQ(s.objective, 0.0);
    EXPECT_EQ(s.inequality_multipliers, (std::vector<double>{0.0}));
  }
  const OptimSolution s = solve(problem({1e200, 2e200}, {row(Kind::TargetEquality, 0, {1, 1}, 1)}), RegNorm::L2);
  EXPECT_NEAR(s.x[0], 0.8, 0.8 * 1e-12);
  EXPECT_EQ(s.objective, std::numeric_limits<double>::infinity());
  EXPECT_EQ(s.equality_multipliers[0], -std::numeric_limits<double>::infinity());
}

// Objectives are the norms themselves: not halved, not square-rooted.
TEST(ReglageOptim, ObjectiveIsTheNormOfTheWeightedFactors) {
  const auto fixed = [](double a, double b) {
    return problem({1, 2}, {row(Kind::TargetEquality, 0, {1, 0}, a), row(Kind::TargetEquality, 1, {0, 1}, b)});
  };
  EXPECT_NEAR(solve(fixed(1, -1), RegNorm::Linf).objective, 2.0, 1e-12);
  EXPECT_NEAR(solve(fixed(1, -1), RegNorm::L1).objective, 3.0, 1e-12);
  EXPECT_NEAR(solve(fixed(1, 1), RegNorm::L2).objective, 5.0, 1e-12);
}

TEST(ReglageOptim, LowerBoundActiveUnderL2) {
  const OptimSolution s = solve(problem({1}, {}, {row(Kind::UnknownLower, 0, {-1}, -1)}), RegNorm::L2);
  EXPECT_NEAR(s.x[0], 1.0, 1e-12);
  EXPECT_NEAR(s.inequality_multipliers[0], 2.0, 1e-12);
  EXPECT_NEAR(s.objective, 1.0, 1e-12);
  expect_kkt_small(s);
}

TEST(ReglageOptim, EqualBoundsFixTheFactor) {
  for (RegNorm norm : {RegNorm::L1, RegNorm::L2, RegNorm::Linf}) {
    const OptimSolution s = solve(problem({1, 1}, {row(Kind::TargetEquality, 0, {1, 1}, 3)},
                                          {row(Kind::UnknownUpper, 0, {1, 0}, 0.5), row(Kind::UnknownLower, 0, {-1, 0}, -0.5)}),
                                  norm);
    EXPECT_NEAR(s.x[0], 0.5, 1e-12);
    EXPECT_NEAR(s.x[1], 2.5, 1e-12);
    expect_kkt_small(s);
  }
}

TEST(ReglageOptim, NoRowGivesZero) {
  for (RegNorm norm : {RegNorm::L1, RegNorm::L2, RegNorm::Linf}) {
    const OptimSolution s = solve(problem({1, 3}), norm);
    EXPECT_EQ(s.x, (std::vector<double>{0, 0}));
    EXPECT_EQ(s.objective, 0.0);
  }
}

// A linf optimum at zero passes on the sign test alone.
TEST(ReglageOptim, LinfOptimumAtZero) {
  const OptimSolution s = solve(problem({1, 2}, {}, {row(Kind::TargetUpper, 0, {1, 1}, 1)}), RegNorm::Linf);
  EXPECT_EQ(s.x, (std::vector<double>{0, 0}));
  EXPECT_EQ(s.objective, 0.0);
}

// Empty rows: dropped within 1e-11 of holding, offending beyond.
TEST(ReglageOptim, EmptyRows) {
  struct Case {
    bool equality;
    double rhs;
    const char* error;
  };
  const Case cases[] = {
      {true, 1e-12, nullptr},
      {true, 1e-10, "infeasible constraint set; offending: target 1 (equality)"},
      {false, -1e-12, nullptr},
      {false, -1e-10, "infeasible constraint set; offending: target 1 (upper range side)"},
  };
  for (const Case& c : cases) {
    for (RegNorm norm : {RegNorm::L1, RegNorm::L2, RegNorm::Linf}) {
      const LinRow empty = row(c.equality ? Kind::TargetEquality : Kind::TargetUpper, 1, {0, 0}, c.rhs);
      const LinRow kept = row(Kind::TargetEquality, 0, {2, 0}, 2);
      const OptimProblem p = c.equality ? problem({1, 1}, {kept, empty}) : problem({1, 1}, {kept}, {empty});
      if (c.error) {
        EXPECT_EQ(error_of(p, norm), c.error);
        continue;
      }
      const OptimSolution s = solve(p, norm);
      EXPECT_NEAR(s.x[0], 1.0, 1e-12);
      const std::vector<double>& dropped = c.equality ? s.equality_multipliers : s.inequality_multipliers;
      EXPECT_EQ(dropped.back(), 0.0);
    }
  }
}

TEST(ReglageOptim, ContradictoryBoundsAreInfeasible) {
  const OptimProblem p =
      problem({1}, {}, {row(Kind::UnknownUpper, 0, {1}, -1), row(Kind::UnknownLower, 0, {-1}, -1)});
  for (RegNorm norm : {RegNorm::L1, RegNorm::L2, RegNorm::Linf}) {
    const std::string text = error_of(p, norm);
    EXPECT_EQ(text.rfind("infeasible constraint set; offending: unknown 0 (", 0), 0u) << text;
  }
}

TEST(ReglageOptim, DuplicatedEqualityMakesTheQpSystemSingular) {
  const OptimProblem p = problem({1, 1}, {row(Kind::TargetEquality, 0, {1, 1}, 1), row(Kind::TargetEquality, 1, {2, 2}, 2)});
  EXPECT_EQ(error_of(p, RegNorm::L2), "singular KKT system in QP working-set KKT system");
  // The linear programmes accept the redundant row: its artificial stays basic at zero.
  const OptimSolution s = solve(p, RegNorm::L1);
  EXPECT_NEAR(s.x[0] + s.x[1], 1.0, 1e-12);
  expect_kkt_small(s);
}

// Working sets whose rows are dependent, or nearly so, under weights far from 1: the Schur
// complement A H^-1 A^T grows with 1/w^2 and its own pivots no longer tell a dependent set from an
// independent one; the decision must be that of eliminating the whole KKT system.
TEST(ReglageOptim, NearlyDependentRowsUnderSmallWeights) {
  struct Case {
    std::vector<double> weights;
    std::vector<std::vector<double>> rows;  // equality rows, right-hand side last
    std::vector<double> x;                  // empty: singular
  };
  const std::vector<Case> cases{
      // the third row is the sum of the first two
      {{1, 1e-3, 1e-3}, {{0, 1, 0.3, 1}, {0, 0.7, 1, 2}, {0, 1.7, 1.3, 3}}, {}},
      {{1, 1e-2}, {{1, 1, 1}, {1, 1 + 1e-7, 1}}, {}},
      // independent, if poorly conditioned: x1 + x2 = 1 and x1 + (1 + e) x2 = 1 hold at (1, 0), to
      // about 1e-16 / e^2
      {{1, 1e-4}, {{1, 1, 1}, {1, 1 + 1e-5, 1}}, {1, 0}},
      {{1, 1e-2}, {{1, 1, 1}, {1, 1 + 1e-6, 1}}, {1, 0}},
  };
  for (const Case& c : cases) {
    OptimProblem p = problem(c.weights);
    for (const std::vector<double>& r : c.rows) {
      p.equalities.push_back(row(Kind::TargetEquality, p.equalities.size(), {r.begin(), r.end() - 1}, r.back()));
    }
    SCOPED_TRACE(std::to_string(c.rows.size()) + " rows, smallest weight " + std::to_string(c.weights.back()));
    if (c.x.empty()) {
      EXPECT_EQ(error_of(p, RegNorm::L2), "singular KKT system in QP working-set KKT system");
      continue;
    }
    const OptimSolution s = solve(p, RegNorm::L2);
    for (std::size_t i = 0; i < c.x.size(); ++i) EXPECT_NEAR(s.x[i], c.x[i], 1e-3) << i;
    expect_kkt_small(s);
  }
}

TEST(ReglageOptim, ErrorTexts) {
  EXPECT_STREQ(OptimError(OptimError::PivotCap{1234, "simplex phase 2"}).what(),
               "simplex phase 2: pivot cap hit after 1234 iterations");
  EXPECT_STREQ(OptimError(OptimError::KktViolated{0.0025, 1e-9, "stationarity"}).what(),
               "KKT invariant violated at the candidate solution: stationarity residual 2.500e-3 > 1.0e-9 (solver "
               "bug \u2014 hard error by construction)");
  EXPECT_STREQ(OptimError(OptimError::Infeasible{{{Kind::TargetLower, 3}, {Kind::UnknownUpper, 0}}}).what(),
               "infeasible constraint set; offending: target 3 (lower range side), unknown 0 (upper bound)");
}

TEST(ReglageOptim, CheckKktNamesTheFirstFailingResidual) {
  NormalisedProblem p;
  p.inequalities.push_back(NormalisedRow{{Kind::UnknownUpper, 0}, {1.0}, 0.0, 1.0, 0});
  // x = 1 violates a.x <= 0 by 1 while g + mu a = 0 holds.
  EXPECT_THROW(
      {
        try {
          check_kkt(1.0, {1.0}, {-2.0}, p, {}, {2.0});
        } catch (const OptimError& e) {
          EXPECT_EQ(std::get<OptimError::KktViolated>(e.payload()).check, "primal feasibility");
          throw;
        }
      },
      OptimError);
  EXPECT_THROW(check_kkt(1.0, {0.0}, {std::nan("")}, p, {}, {0.0}), OptimError);
}

// Range targets around a feasible point x0, every factor bounded above (and below unless told):
// random rows, or the nearly collinear rows of deflections of a simply supported beam under unit
// loads at the factors' abscissae (neighbouring targets read almost the same influence line).
struct RangeShape {
  std::size_t n, targets;
  double half;        // half-width of each range
  bool beam_rows;
  bool sum_equality;  // also sum x = sum x0
  bool lower_bounds;  // -x <= 2 beside x <= 2
};

OptimProblem range_problem(const RangeShape& shape, std::mt19937& gen, std::vector<double>& x0) {
  const std::size_t n = shape.n;
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> w(n);
  for (double& e : w) e = 0.5 + std::abs(u(gen));
  x0.resize(n);
  for (double& e : x0) e = u(gen);
  OptimProblem p = problem(w);
  for (std::size_t j = 0; j < shape.targets; ++j) {
    std::vector<double> a(n);
    double ax = 0.0;
    const double s = (j + 0.5) / static_cast<double>(shape.targets);
    for (std::size_t i = 0; i < n; ++i) {
      const double t = (i + 0.5) / static_cast<double>(n);
      const double lo = std::min(s, t);
      const double hi = std::max(s, t);
      a[i] = shape.beam_rows ? lo * (1.0 - hi) * (2.0 * hi - hi * hi - lo * lo) * 1e-3 : u(gen);
      ax += a[i] * x0[i];
    }
    p.inequalities.push_back(row(Kind::TargetUpper, j, a, ax + shape.half));
    for (double& e : a) e = -e;
    p.inequalities.push_back(row(Kind::TargetLower, j, a, -(ax - shape.half)));
  }
  if (shape.sum_equality) {
    double sum = 0.0;
    for (double e : x0) sum += e;
    p.equalities.push_back(row(Kind::TargetEquality, shape.targets, std::vector<double>(n, 1.0), sum));
  }
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<double> e(n, 0.0);
    e[i] = 1.0;
    p.inequalities.push_back(row(Kind::UnknownUpper, i, e, 2.0));
    if (!shape.lower_bounds) continue;
    e[i] = -1.0;
    p.inequalities.push_back(row(Kind::UnknownLower, i, e, 2.0));
  }
  return p;
}

// Random well-posed problems: ranges around a feasible point, bounded factors; every norm must
// find a feasible point whose certificates hold and whose norm is no worse than the seed point.
TEST(ReglageOptim, RandomRangeProblemsPassTheirCertificates) {
  std::mt19937 gen(7);
  for (int trial = 0; trial < 20; ++trial) {
    const std::size_t n = 6 + static_cast<std::size_t>(trial % 5);
    std::vector<double> x0;
    const OptimProblem p = range_problem({n, 12, 0.1, false, true, false}, gen, x0);
    const std::vector<double>& w = p.weights;
    for (RegNorm norm : {RegNorm::L1, RegNorm::L2, RegNorm::Linf}) {
      const OptimSolution s = solve(p, norm);
      expect_kkt_small(s);
      double norm_x = 0.0;
      double norm_x0 = 0.0;
      for (std::size_t i = 0; i < n; ++i) {
        const double a = w[i] * std::abs(s.x[i]);
        const double b = w[i] * std::abs(x0[i]);
        norm_x = norm == RegNorm::Linf ? std::max(norm_x, a) : norm_x + (norm == RegNorm::L2 ? a * a : a);
        norm_x0 = norm == RegNorm::Linf ? std::max(norm_x0, b) : norm_x0 + (norm == RegNorm::L2 ? b * b : b);
      }
      EXPECT_NEAR(s.objective, norm_x, 1e-9 * (1 + norm_x));
      EXPECT_LE(s.objective, norm_x0 + 1e-9);  // x0 is feasible, so the optimum is no worse
    }
  }
}

// A square, poorly conditioned equality system (Vandermonde rows, condition about 1e6): the
// active set must stop at the working-set minimum instead of chasing the rounding noise of its
// next step until the cap.
TEST(ReglageOptim, PoorlyConditionedSquareEqualitiesUnderL2) {
  constexpr std::size_t n = 8;
  OptimProblem p = problem(std::vector<double>(n, 1.0));
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<double> a(n);
    for (std::size_t j = 0; j < n; ++j) a[j] = std::pow((j + 1.0) / n, static_cast<double>(i));
    p.equalities.push_back(row(Kind::TargetEquality, i, a, 1.0 + static_cast<double>(i)));
  }
  const OptimSolution s = solve(p, RegNorm::L2);
  expect_kkt_small(s);
}

// A NaN in a row must never be dropped with the empty rows and come back as a solution.
TEST(ReglageOptim, NaNRowsAreNeverDropped) {
  const double nan = std::nan("");
  const std::vector<std::pair<OptimProblem, std::string>> cases{
      {problem({1}, {row(Kind::TargetEquality, 0, {0}, nan)}), "infeasible constraint set; offending: target 0 (equality)"},
      {problem({1}, {}, {row(Kind::TargetUpper, 1, {0}, nan)}),
       "infeasible constraint set; offending: target 1 (upper range side)"},
      {problem({1, 1}, {row(Kind::TargetEquality, 0, {nan, 0}, 0)}), "KKT invariant violated"},
  };
  for (const auto& [p, text] : cases) {
    for (RegNorm norm : {RegNorm::L2, RegNorm::L1, RegNorm::Linf}) {
      EXPECT_EQ(error_of(p, norm).rfind(text, 0), 0u) << text << " got: " << error_of(p, norm);
    }
  }
}

// Nearly collinear beam rows under weights spread over four decades: the working sets the l2
// active set meets are poorly conditioned in the scale of their Schur complement.
TEST(ReglageOptim, BeamRowsUnderWeightsOverFourDecades) {
  for (unsigned seed = 0; seed < 12; ++seed) {
    std::mt19937 gen(seed);
    std::vector<double> x0;
    OptimProblem p = range_problem({12, 48, 1e-7, true, false, false}, gen, x0);
    for (std::size_t i = 0; i < p.n; ++i) p.weights[i] *= std::pow(10.0, -4.0 * static_cast<double>((i * 5) % p.n) / (p.n - 1.0));
    for (RegNorm norm : {RegNorm::L1, RegNorm::L2, RegNorm::Linf}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", norm " + std::to_string(static_cast<int>(norm)));
      expect_kkt_small(solve(p, norm));
    }
  }
}

}  // namespace

namespace {

// Beale's degenerate programme, on which the most-negative reduced cost with the lowest-index
// ratio rule cycles: the simplex must still reach the optimum -5/4 at x4 = x6 = 1.
TEST(ReglageSimplex, BealeDegenerateProgrammeTerminates) {
  StandardLp lp;
  lp.n_vars = 7;
  lp.rows = {1, 0, 0, 0.25, -8, -1, 9,  //
             0, 1, 0, 0.5, -12, -0.5, 3,  //
             0, 0, 1, 0, 0, 1, 0};
  lp.rhs = {0, 0, 1};
  lp.objective = {0, 0, 0, -0.75, 20, -0.5, 6};
  lp.labels.assign(3, {Kind::TargetEquality, 0});
  const SimplexResult r = simplex(lp);
  EXPECT_NEAR(r.objective, -1.25, 1e-12);
  const std::vector<double> expected{0.75, 0, 0, 1, 0, 1, 0};
  for (std::size_t j = 0; j < 7; ++j) EXPECT_NEAR(r.x[j], expected[j], 1e-12) << j;
  // Dual feasibility: every reduced cost c_j - y.a_j is non-negative.
  for (std::size_t j = 0; j < 7; ++j) {
    double reduced = lp.objective[j];
    for (std::size_t i = 0; i < 3; ++i) reduced -= r.duals[i] * lp.rows[i * 7 + j];
    EXPECT_GE(reduced, -1e-12) << j;
  }
  EXPECT_LT(r.pivots, 50u);
}

TEST(ReglageOptim, LargerRangeProblemsPassTheirCertificates) {
  const RangeShape shapes[] = {{16, 64, 1e-6, true, false, true}, {32, 128, 1e-6, true, false, true},
                               {64, 256, 0.1, false, false, true}};
  for (const RangeShape& shape : shapes) {
    std::mt19937 gen(11);
    std::vector<double> x0;
    const OptimProblem p = range_problem(shape, gen, x0);
    for (RegNorm norm : {RegNorm::L1, RegNorm::L2, RegNorm::Linf}) {
      SCOPED_TRACE(std::to_string(shape.n) + " factors, norm " + std::to_string(static_cast<int>(norm)));
      const OptimSolution s = solve(p, norm);
      expect_kkt_small(s);
    }
  }
}

}  // namespace
