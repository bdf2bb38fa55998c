// Pivots that stop a factorisation, and the pivots D an LDLT factor exposes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "brq_solver/pivot_rule.hpp"
#include "brq_solver/sparse_cholesky.hpp"
#include "brq_solver/sparse_ldlt.hpp"
#include "test_matrices.hpp"

namespace brq_solver::testing {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct GridSize {
  std::size_t nx, ny, nz;
  FactorLayout layout;
};
const GridSize kSmall{3, 3, 2, FactorLayout::Simplicial};
const GridSize kLarge{8, 8, 8, FactorLayout::Supernodal};

// A positive-definite grid followed by `extra` equations for the caller to fill.
Builder grid_followed_by(const GridSize& g, std::size_t extra) {
  const std::size_t n = g.nx * g.ny * g.nz;
  const CscMatrix grid = grid_laplacian(g.nx, g.ny, g.nz).build();
  Builder out(n + extra);
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t p = grid.colptr[j]; p < grid.colptr[j + 1]; ++p)
      if (grid.rowind[p] <= j) out.add(grid.rowind[p], j, grid.values[p]);
  return out;
}

// The grid followed by uncoupled equations with the given diagonal values.
CscMatrix grid_with_isolated(const GridSize& g, const std::vector<double>& isolated) {
  const std::size_t n = g.nx * g.ny * g.nz;
  Builder out = grid_followed_by(g, isolated.size());
  for (std::size_t e = 0; e < isolated.size(); ++e) out.add(n + e, n + e, isolated[e]);
  return out.build();
}

std::size_t elimination_position(const SymbolicFactor& s, std::size_t equation) {
  const auto perm = s.permutation();
  for (std::size_t k = 0; k < perm.size(); ++k)
    if (std::size_t(perm[k]) == equation) return k;
  ADD_FAILURE() << "equation " << equation << " not in the permutation";
  return perm.size();
}

std::string ldlt_detail(std::size_t k) {
  return "LDLT pivot exactly zero or non-finite: ZeroPivot { index: " + std::to_string(k) + " }";
}
std::string llt_detail(std::size_t k) {
  return "Numeric(NonPositivePivot { index: " + std::to_string(k) + " })";
}

// What the LLᵀ factorisation and the condition probe of a solve with it say of `a`: the refusal,
// or nothing.
std::optional<SolveError> llt_refusal(const CscMatrix& a) {
  SolveResult<CholeskyFactor> f = SparseCholesky::factor(a);
  if (!f.ok()) return f.error();
  return condition_refusal(f.value(), a, SparseCholesky::solve_and_probe(f.value(), {nullptr, a.n, 0}).inverse_norm);
}

TEST(FailedPivot, UncoupledBadDiagonalNamesItsEliminationPosition) {
  struct Case {
    const char* name;
    double value;
  };
  // NaN and +inf slip through the library's pivot tests (NaN <= 0 is false): checked here.
  const Case cases[] = {{"zero", 0.0}, {"NaN", kNaN}, {"+inf", kInf}, {"-inf", -kInf}};
  for (const GridSize& g : {kSmall, kLarge}) {
    const CscMatrix good = grid_with_isolated(g, {1.0});
    const std::size_t e = good.n - 1;
    SolveResult<SharedSymbolic> analysis = SparseLdlt::symbolic(good);
    ASSERT_TRUE(analysis.ok());
    ASSERT_EQ(analysis.value()->layout(), g.layout);
    SolveResult<CholeskyFactor> llt_good = SparseCholesky::factor(good);
    ASSERT_TRUE(llt_good.ok());
    const std::size_t k_ldlt = elimination_position(*analysis.value(), e);
    const std::size_t k_llt = elimination_position(*llt_good.value().symbolic, e);

    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(good.n) + " equations");
      const CscMatrix bad = grid_with_isolated(g, {c.value});

      SolveResult<LdltFactor> ldlt = SparseLdlt::factor(bad);
      ASSERT_FALSE(ldlt.ok());
      EXPECT_EQ(ldlt.error().kind(), SolveErrorKind::Singular);
      EXPECT_EQ(ldlt.error().zero_pivot(), c.value == 0.0);
      EXPECT_EQ(ldlt.error().detail(), ldlt_detail(k_ldlt));
      const std::string text = ldlt.error().what();
      EXPECT_EQ(text.rfind("singular matrix (" + ldlt_detail(k_ldlt) + "); ", 0), 0u) << text;

      SolveResult<CholeskyFactor> llt = SparseCholesky::factor(bad);
      ASSERT_FALSE(llt.ok());
      EXPECT_EQ(llt.error().kind(), SolveErrorKind::NotPositiveDefinite);
      EXPECT_EQ(llt.error().detail(), llt_detail(k_llt));
      EXPECT_EQ(llt.error().pivot_equation(), e);
    }
  }
}

TEST(FailedPivot, NonFiniteCouplingStopsBothFactorisations) {
  for (const GridSize& g : {kSmall, kLarge}) {
    for (double v : {kNaN, kInf}) {
      SCOPED_TRACE(std::to_string(v));
      Builder b = grid_laplacian(g.nx, g.ny, g.nz);
      b.add(1, 0, v);  // replaces nothing: -1 + v is v
      const CscMatrix a = b.build();
      SolveResult<LdltFactor> ldlt = SparseLdlt::factor(a);
      ASSERT_FALSE(ldlt.ok());
      EXPECT_EQ(ldlt.error().kind(), SolveErrorKind::Singular);
      EXPECT_FALSE(ldlt.error().zero_pivot());
      SolveResult<CholeskyFactor> llt = SparseCholesky::factor(a);
      ASSERT_FALSE(llt.ok());
      EXPECT_EQ(llt.error().kind(), SolveErrorKind::NotPositiveDefinite);
    }
  }
}

// Pivots that become exactly zero through elimination, not from a zero diagonal entry.
TEST(FailedPivot, ZeroCreatedByEliminationIsTheSecondPivot) {
  // [[1, 1], [1, 1]]: d = (1, 0). c I + J with c = -2: d = (-1, 0, ...) in any order.
  Builder two(2);
  two.add(0, 0, 1.0).add(1, 1, 1.0).add(1, 0, 1.0);
  Builder dense(200);
  for (std::size_t j = 0; j < 200; ++j) {
    dense.add(j, j, -1.0);
    for (std::size_t i = j + 1; i < 200; ++i) dense.add(i, j, 1.0);
  }
  for (const CscMatrix& a : {two.build(), dense.build()}) {
    SolveResult<LdltFactor> ldlt = SparseLdlt::factor(a);
    ASSERT_FALSE(ldlt.ok());
    EXPECT_EQ(ldlt.error().detail(), ldlt_detail(1));
    EXPECT_TRUE(ldlt.error().zero_pivot());
    SolveResult<CholeskyFactor> llt = SparseCholesky::factor(a);
    ASSERT_FALSE(llt.ok());
    EXPECT_EQ(llt.error().detail(), llt_detail(a.n == 2 ? 1 : 0));
    EXPECT_THROW(SparseLdlt::factor(a).take_or_throw(), SolveError);
  }
}

// A small positive pivot stops nothing by itself: the condition of the whole system decides. The
// pair [[1, 1], [1, 1 + e]] after a grid has the pivot e (1 + e its diagonal entry) in its second
// elimination step and a condition number of about 4/e once scaled to a unit diagonal, which the
// probe of a solve finds. e = 2^-40 keeps about three digits: solved. e = 2^-47 leaves a pivot
// within rounding of its diagonal entry in a system keeping a digit at most: a mechanism, named at
// that pivot; e = 2^-52 keeps no digit. The dense e·I + J (condition 300/e) alike. Powers of two
// keep the pivots exact.
TEST(FailedPivot, SmallPivotIsRefusedOnlyWhenTheSystemKeepsNoDigit) {
  const double kept = std::ldexp(1.0, -40);
  for (const GridSize& g : {kSmall, kLarge}) {
    SCOPED_TRACE(g.nx);
    const std::size_t n = g.nx * g.ny * g.nz;
    const auto with_pair = [&](double e) {
      Builder b = grid_followed_by(g, 2);
      b.add(n, n, 1.0).add(n + 1, n + 1, 1.0 + e).add(n + 1, n, 1.0);
      return b.build();
    };
    SolveResult<CholeskyFactor> good = SparseCholesky::factor(with_pair(kept));
    ASSERT_TRUE(good.ok()) << good.error().what();
    const CscMatrix held = with_pair(kept);
    EXPECT_NEAR(SparseCholesky::solve_and_probe(good.value(), {nullptr, held.n, 0}).inverse_norm, 2.0 / kept, 0.01 * 2.0 / kept);
    EXPECT_FALSE(llt_refusal(held));
    const SymbolicFactor& analysis = *good.value().symbolic;
    const std::size_t second =
        std::max(elimination_position(analysis, n), elimination_position(analysis, n + 1));
    for (const int exponent : {-47, -52}) {
      SCOPED_TRACE(exponent);
      const std::optional<SolveError> bad = llt_refusal(with_pair(std::ldexp(1.0, exponent)));
      ASSERT_TRUE(bad);
      EXPECT_EQ(bad->kind(), SolveErrorKind::NotPositiveDefinite);
      EXPECT_EQ(bad->detail(), llt_detail(second));
      // LDLᵀ keeps its exact-zero rule: a small pivot there is a limit point, not a failure.
      EXPECT_TRUE(SparseLdlt::factor(with_pair(std::ldexp(1.0, exponent))).ok());
    }
  }
  EXPECT_FALSE(llt_refusal(identity_plus_ones(300, std::ldexp(1.0, -30))));
  const std::optional<SolveError> dense = llt_refusal(identity_plus_ones(300, std::ldexp(1.0, -47)));
  ASSERT_TRUE(dense);
  EXPECT_EQ(dense->detail(), llt_detail(1));
}

// A cantilever of `bars` unit beam elements (EI = 1), two unknowns (w, θ) per free node, clamped at
// node 0: a condition number of some bars⁴, without a pivot near rounding.
CscMatrix cantilever(std::size_t bars) {
  Builder b(2 * bars);
  const double k[4][4] = {{12, 6, -12, 6}, {6, 4, -6, 2}, {-12, -6, 12, -6}, {6, 2, -6, 4}};
  for (std::size_t e = 0; e < bars; ++e)
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j <= i; ++j) {
        // Node e's unknowns are 2e - 2 and 2e - 1; node 0's are held.
        if (e == 0 && (i < 2 || j < 2)) continue;
        b.add(2 * e - 2 + std::size_t(i), 2 * e - 2 + std::size_t(j), k[i][j]);
      }
  return b.build();
}

TEST(FailedPivot, AConditionPastOneOverEpsilonWithoutAMechanismPivotIsLeftToTheLoads) {
  // 8,000 bars: κ̂ of some 4e16, past 1/ε, yet no pivot is rounding. A load that stays off it (the
  // free lateral plane of a beam held in its own) keeps every digit: the factor is not refused.
  const CscMatrix chain = cantilever(8000);
  SolveResult<CholeskyFactor> f = SparseCholesky::factor(chain);
  ASSERT_TRUE(f.ok()) << f.error().what();
  const double inverse = SparseCholesky::solve_and_probe(f.value(), {nullptr, chain.n, 0}).inverse_norm;
  EXPECT_GT(scaled_condition(chain, inverse), kDigitlessCondition);
  EXPECT_FALSE(condition_refusal(f.value(), chain, inverse));
  EXPECT_FALSE(rounding_pivot_error(f.value(), chain));
  // A probe that overflowed says nothing finite: refused.
  for (const double probe : {kInf, kNaN}) {
    const std::optional<SolveError> lost = condition_refusal(f.value(), chain, probe);
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->kind(), SolveErrorKind::NearSingular);
  }
}

// The tip of a cantilever eliminated last gathers the stiffness of the whole lever into one pivot,
// some (1/bars)³ of its diagonal entry: in doubt (mechanism_suspicion) though the matrix is sound
// and no pivot is rounding (condition_refusal). Eliminated from the tip, each pivot is that of a
// part the equations left still hold, the smallest a good fraction of its diagonal entry. The
// analysis on its own gives factor()'s bits.
TEST(StagedOrdering, EliminatingAwayFromTheClampLeavesNoPivotInDoubt) {
  const std::size_t bars = 3000;
  const CscMatrix chain = cantilever(bars);
  SolveResult<SharedSymbolic> amd = SparseCholesky::symbolic(chain);
  ASSERT_TRUE(amd.ok());
  SolveResult<CholeskyFactor> split = SparseCholesky::factor_with_symbolic(amd.value(), chain);
  SolveResult<CholeskyFactor> whole = SparseCholesky::factor(chain);
  ASSERT_TRUE(split.ok() && whole.ok());
  EXPECT_EQ(split.value().values, whole.value().values);
  // Node e (1 … bars) owns unknowns 2e - 2 and 2e - 1: stage 0 at the tip.
  std::vector<std::int64_t> from_tip(chain.n), from_clamp(chain.n);
  for (std::size_t i = 0; i < chain.n; ++i) {
    from_clamp[i] = std::int64_t(i / 2);
    from_tip[i] = std::int64_t(bars - 1 - i / 2);
  }
  const auto staged = [&](const std::vector<std::int64_t>& stages) {
    SolveResult<SharedSymbolic> s = SparseCholesky::symbolic_in_stages(chain, stages);
    EXPECT_TRUE(s.ok());
    EXPECT_EQ(s.value()->stored_value_count(), amd.value()->stored_value_count());
    return SparseCholesky::factor_with_symbolic(s.value(), chain).take_or_throw();
  };
  const CholeskyFactor tip_first = staged(from_tip);
  EXPECT_GT(smallest_pivot_ratio(tip_first), 1e-2);
  const CholeskyFactor clamp_first = staged(from_clamp);
  const double ratio = smallest_pivot_ratio(clamp_first);
  EXPECT_LT(ratio, kMechanismPivotRatio);
  EXPECT_GT(ratio, 10.0 * kPivotRatioFloor);
  const double inverse = SparseCholesky::solve_and_probe(clamp_first, {nullptr, chain.n, 0}).inverse_norm;
  ASSERT_GE(scaled_condition(chain, inverse), kMechanismCondition);
  const std::optional<SolveError> doubt = mechanism_suspicion(clamp_first, chain, inverse);
  ASSERT_TRUE(doubt);
  EXPECT_EQ(doubt->kind(), SolveErrorKind::NotPositiveDefinite);
  EXPECT_EQ(*doubt->pivot_equation() / 2, bars - 1);  // an unknown of the tip
  EXPECT_FALSE(condition_refusal(clamp_first, chain, inverse));
  EXPECT_FALSE(rounding_pivot_error(clamp_first, chain));
  EXPECT_THROW((void)SparseCholesky::symbolic_in_stages(chain, std::vector<std::int64_t>(chain.n - 1, 0)),
               std::invalid_argument);
  // LDLᵀ on the same stages: pivots of the same parts, none far below its diagonal entry.
  SolveResult<SharedSymbolic> ldlt_stages = SparseLdlt::symbolic_in_stages(chain, from_tip);
  ASSERT_TRUE(ldlt_stages.ok());
  const LdltFactor ldlt = SparseLdlt::factor_with_symbolic(ldlt_stages.value(), chain).take_or_throw();
  const std::vector<double> d = ldlt.d_values();
  const auto order = ldlt.symbolic->permutation();
  for (std::size_t k = 0; k < d.size(); ++k) {
    const std::size_t e = std::size_t(order[k]);
    double a_ee = 0.0;
    for (std::size_t p = chain.colptr[e]; p < chain.colptr[e + 1]; ++p)
      if (chain.rowind[p] == e) a_ee += chain.values[p];
    ASSERT_GT(d[k], 1e-2 * a_ee) << k;
  }
}

// A pivot that the elimination leaves negative only because an earlier one of its subtree was
// rounding, and dividing by it blew the later one up: the path n, n + 1, n + 2 of couplings 1 with
// diagonal entries 1, 1 + e, 1 (e = 2^-50) meets the pivot e at its middle equation, from whichever
// end AMD starts, then 1 − 1/e at the other end. The refusal names the middle one.
TEST(FailedPivot, FailureAfterARoundingPivotNamesThatPivot) {
  const double e = std::ldexp(1.0, -50);
  for (const GridSize& g : {kSmall, kLarge}) {
    SCOPED_TRACE(g.nx);
    const std::size_t n = g.nx * g.ny * g.nz;
    Builder b = grid_followed_by(g, 3);
    b.add(n, n, 1.0).add(n + 1, n, 1.0).add(n + 1, n + 1, 1.0 + e).add(n + 2, n + 1, 1.0).add(n + 2, n + 2, 1.0);
    const CscMatrix a = b.build();
    SolveResult<CholeskyFactor> f = SparseCholesky::factor(a);
    ASSERT_FALSE(f.ok());
    EXPECT_EQ(f.error().kind(), SolveErrorKind::NotPositiveDefinite);
    EXPECT_EQ(f.error().pivot_equation(), n + 1);
  }
}

// A = L·Lᵀ for L = [[1, 0, 0], [1, d, 0], [1, 1, p]], d = 2^-10, after a grid: a held first step,
// a small second pivot d², then p². Eliminated in that order, the last pivot stands 2^-41·a_kk
// clear of its own diagonal entry (above the per-entry floor 1e-13) but, with v = (1/d − 1, −1/d, 1)
// combining the three equations, only p²/(2/d)² of the rounding it carries: 2^-62 for p = 2^-20,
// refused, 2^-42 for p = 2^-10, kept. In any other order the pivot of the equation eliminated last
// is the small one and fails the per-entry floor instead. Every value is a power of two or a sum of
// a few: the factor is exact on every kernel.
TEST(FailedPivot, PivotWithinRoundingOfItsCombinedEquationsIsNotPositive) {
  const double d = std::ldexp(1.0, -10);
  for (const GridSize& g : {kSmall, kLarge}) {
    SCOPED_TRACE(g.nx);
    const std::size_t n = g.nx * g.ny * g.nz;
    const auto with_chain = [&](double p) {
      Builder b = grid_followed_by(g, 3);
      b.add(n, n, 1.0).add(n + 1, n, 1.0).add(n + 2, n, 1.0);
      b.add(n + 1, n + 1, 1.0 + d * d).add(n + 2, n + 1, 1.0 + d);
      b.add(n + 2, n + 2, 2.0 + p * p);
      return b.build();
    };
    SolveResult<CholeskyFactor> kept = SparseCholesky::factor(with_chain(std::ldexp(1.0, -10)));
    ASSERT_TRUE(kept.ok()) << kept.error().what();
    std::size_t last = 0, last_equation = 0;
    for (std::size_t e = n; e < n + 3; ++e) {
      const std::size_t k = elimination_position(*kept.value().symbolic, e);
      if (k >= last) std::tie(last, last_equation) = std::pair{k, e};
    }
    EXPECT_FALSE(llt_refusal(with_chain(std::ldexp(1.0, -10))));
    const std::optional<SolveError> refused = llt_refusal(with_chain(std::ldexp(1.0, -20)));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind(), SolveErrorKind::NotPositiveDefinite);
    EXPECT_EQ(refused->detail(), llt_detail(last));
    EXPECT_EQ(refused->pivot_equation(), last_equation);
  }
}

TEST(LdltPivots, DValuesFollowTheEliminationOrder) {
  const std::vector<double> isolated = {2.0, -3.0, 5.0, 7.5};
  for (const GridSize& g : {kSmall, kLarge}) {
    const CscMatrix a = grid_with_isolated(g, isolated);
    SolveResult<LdltFactor> f = SparseLdlt::factor(a);
    ASSERT_TRUE(f.ok());
    ASSERT_EQ(f.value().symbolic->layout(), g.layout);
    const std::vector<double> d = f.value().d_values();
    ASSERT_EQ(d.size(), a.n);
    const std::size_t first = a.n - isolated.size();
    for (std::size_t e = 0; e < isolated.size(); ++e) {
      EXPECT_EQ(d[elimination_position(*f.value().symbolic, first + e)], isolated[e]);
    }
    EXPECT_EQ(f.value().inertia(), (Inertia{1, 0, a.n - 1}));
  }
}

TEST(LdltPivots, InertiaCountsNaNAsZero) {
  // inertia() reads whatever the values hold: a NaN left by a failed refactor counts as zero.
  LdltFactor f = SparseLdlt::factor(grid_with_isolated(kSmall, {1.0, -1.0})).value();
  f.values[0] = kNaN;
  const Inertia counts = f.inertia();
  EXPECT_EQ(counts.zero, 1u);
  EXPECT_EQ(counts.negative + counts.zero + counts.positive, f.symbolic->order());
}

}  // namespace
}  // namespace brq_solver::testing
