#include "brq_model/hereditary/kelvin_chain.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

using namespace brq_model::hereditary;
using brq_model::creep::ConcreteCode;
using brq_model::creep::TimeDependentConcrete;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TimeDependentConcrete concrete(ConcreteCode code) {
  TimeDependentConcrete law;
  law.code = code;
  law.fck = 35.0;
  law.rh = 70.0;
  law.w = 170.0;
  law.c = 350.0;
  law.ag = 1850.0;
  return law;
}

std::string message_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const HereditaryError& e) {
    return e.what();
  }
  return "<no error>";
}

TEST(KelvinChain, DefaultGridsAreTheHalfDecadeAndLogEvenSeries) {
  const KelvinFitOptions o = KelvinFitOptions::defaults();
  ASSERT_EQ(o.ages.size(), 12u);
  ASSERT_EQ(o.taus.size(), 15u);
  ASSERT_EQ(o.durations.size(), 64u);
  for (std::size_t j = 0; j < o.taus.size(); ++j) {
    EXPECT_NEAR(o.taus[j], std::pow(10.0, (static_cast<double>(j) - 4.0) / 2.0), 1e-12 * o.taus[j]);
  }
  EXPECT_NEAR(o.durations.front(), 0.01, 1e-15);
  EXPECT_NEAR(o.durations.back(), 30000.0, 1e-9);
  EXPECT_EQ(o.ages.back(), 3650.0);
}

// The fitted chain follows the law it fits, at fitted loading ages and between them.
TEST(KelvinChain, DefaultFitFollowsTheCreepCurve) {
  for (int tag = 0; tag < 10; ++tag) {
    const auto code = static_cast<ConcreteCode>(tag);
    TimeDependentConcrete law = concrete(code);
    if (tag >= static_cast<int>(ConcreteCode::Bhp1)) law.fck = 70.0;  // high-performance codes
    const KelvinChain chain = KelvinChain::fit_default(law);
    ASSERT_EQ(chain.weights.size(), 12u);
    for (const auto& w : chain.weights) {
      ASSERT_EQ(w.size(), 15u);
      for (double wk : w) EXPECT_GE(wk, 0.0);
    }
    for (double t0 : {7.0, 28.0, 365.0}) {
      const double scale = law.creep_coefficient(t0 + 10000.0, t0);
      for (double d : {1.0, 10.0, 100.0, 1000.0, 10000.0}) {
        EXPECT_NEAR(chain.phi(t0 + d, t0), law.creep_coefficient(t0 + d, t0), 0.03 * scale)
            << "code " << static_cast<int>(code) << " t0 " << t0 << " d " << d;
      }
    }
  }
}

TEST(KelvinChain, CoefficientsBetweenAgesInterpolateInLogAge) {
  KelvinChain chain;
  chain.taus = {1.0, 10.0};
  chain.ages = {10.0, 100.0, 1000.0};
  chain.weights = {{1.0, 2.0}, {3.0, 4.0}, {5.0, 8.0, 9.0}};
  EXPECT_EQ(chain.coeffs_at(1.0), (std::vector<double>{1.0, 2.0}));
  EXPECT_EQ(chain.coeffs_at(10.0), (std::vector<double>{1.0, 2.0}));
  EXPECT_EQ(chain.coeffs_at(100.0), (std::vector<double>{3.0, 4.0}));
  EXPECT_EQ(chain.coeffs_at(5000.0), (std::vector<double>{5.0, 8.0, 9.0}));
  const std::vector<double> mid = chain.coeffs_at(std::sqrt(10.0 * 100.0));  // halfway in ln(age)
  ASSERT_EQ(mid.size(), 2u);
  EXPECT_NEAR(mid[0], 2.0, 1e-12);
  EXPECT_NEAR(mid[1], 3.0, 1e-12);
  EXPECT_EQ(chain.coeffs_at(300.0).size(), 2u);  // the shorter of the two lists

  EXPECT_EQ(chain.phi(50.0, 50.0), 0.0);
  EXPECT_EQ(chain.phi(40.0, 50.0), 0.0);
  EXPECT_NEAR(chain.phi(10.0 + 5.0, 10.0), 1.0 * (1 - std::exp(-5.0)) + 2.0 * (1 - std::exp(-0.5)), 1e-14);
}

// A NaN loading age must not pick a bracket outside the ages.
TEST(KelvinChain, NanAgeGivesNanWeightsWithoutReadingOutOfRange) {
  KelvinChain chain;
  chain.taus = {1.0, 10.0};
  chain.ages = {10.0, 100.0};
  chain.weights = {{1.0, 2.0}, {3.0, 4.0}};
  const std::vector<double> w = chain.coeffs_at(kNaN);
  ASSERT_EQ(w.size(), 2u);
  EXPECT_TRUE(std::isnan(w[0]) && std::isnan(w[1]));
  EXPECT_TRUE(std::isnan(chain.phi(50.0, kNaN)));
  EXPECT_TRUE(KelvinChain{}.coeffs_at(20.0).empty());
  EXPECT_EQ(KelvinChain{}.phi(30.0, 20.0), 0.0);
}

TEST(KelvinChain, StateIsZeroPerRetardationTime) {
  KelvinChain chain;
  chain.taus = {1.0, 10.0, 100.0};
  const KelvinState s = chain.state();
  EXPECT_EQ(s.taus, chain.taus);
  EXPECT_EQ(s.creep, std::vector<double>(3, 0.0));
  EXPECT_EQ(s.target, std::vector<double>(3, 0.0));
}

TEST(KelvinChain, FitRefusesBadGridsInOrder) {
  const TimeDependentConcrete law = concrete(ConcreteCode::Ec2);
  struct Case {
    KelvinFitOptions options;
    HereditaryError::Kind kind;
    const char* message;
  };
  const KelvinFitOptions good{{28.0}, {1.0, 10.0}, {1.0, 10.0, 100.0}};
  auto with = [&](auto edit) { KelvinFitOptions o = good; edit(o); return o; };
  const Case cases[] = {
      {with([](KelvinFitOptions& o) { o.taus = {1.0, 1.0, 10.0}; }), HereditaryError::Kind::BadGrid,
       "taus grid must be non-empty and strictly ascending"},
      {with([](KelvinFitOptions& o) { o.durations = {0.0, 1.0}; }), HereditaryError::Kind::NonPositive,
       "durations must be strictly positive, got 0"},
      {with([](KelvinFitOptions& o) { o.ages.clear(); o.taus = {2.0, 1.0}; }), HereditaryError::Kind::BadGrid,
       "ages grid must be non-empty and strictly ascending"},
      {with([](KelvinFitOptions& o) { o.ages = {-3.0, 7.0}; o.taus.clear(); }), HereditaryError::Kind::NonPositive,
       "ages must be strictly positive, got -3"},
      {with([](KelvinFitOptions& o) { o.taus = {1.0, kNaN}; }), HereditaryError::Kind::BadGrid,
       "taus grid must be non-empty and strictly ascending"},
  };
  for (const Case& c : cases) {
    try {
      (void)KelvinChain::fit(law, c.options);
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const HereditaryError& e) {
      EXPECT_EQ(e.kind(), c.kind);
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  const KelvinChain chain = KelvinChain::fit(law, good);
  EXPECT_EQ(chain.ages, good.ages);
  EXPECT_EQ(chain.taus, good.taus);
}

TEST(KelvinChain, DegenerateLawsAreRefused) {
  // An unbounded creep curve (fib 2010 basic creep at an infinite duration) has no finite fit.
  TimeDependentConcrete fib = concrete(ConcreteCode::Fib2010);
  const KelvinFitOptions infinite{{28.0}, {1.0}, {1.0, std::numeric_limits<double>::infinity()}};
  EXPECT_EQ(message_of([&] { (void)KelvinChain::fit(fib, infinite); }),
            HereditaryError::fit_degenerate().what());
  // A B3 mix with cement but no aggregate reaches the fit as the concrete's own error.
  TimeDependentConcrete b3 = concrete(ConcreteCode::AciB3);
  b3.ag = 0.0;
  EXPECT_THROW((void)KelvinChain::fit_default(b3), brq_model::creep::ConcreteError);
}

TEST(NnlsActiveSet, SolvesAndDropsNegativeColumns) {
  // Unconstrained optimum (1, 2) is feasible.
  const std::vector<std::vector<double>> a = {{1, 0}, {0, 1}, {1, 1}};
  std::vector<double> w = nnls_active_set(a, {1, 2, 3}, 3, 2);
  EXPECT_NEAR(w[0], 1.0, 1e-9);
  EXPECT_NEAR(w[1], 2.0, 1e-9);
  // Optimum (-1, 2) is not: column 0 is dropped, column 1 refitted alone: (b . a1) / |a1|^2 = 1/2 * (2 + 1).
  w = nnls_active_set(a, {-1, 2, 1}, 3, 2);
  EXPECT_EQ(w[0], 0.0);
  EXPECT_NEAR(w[1], 1.5, 1e-9);
  // Every column negative: nothing non-negative fits.
  EXPECT_EQ(message_of([&] { (void)nnls_active_set(a, {-1, -1, -2}, 3, 2); }),
            "Kelvin-chain fit degenerated: no non-negative Dirichlet series fits the compliance on the "
            "given retardation times");
  EXPECT_EQ(message_of([&] { (void)nnls_active_set({{}}, {1}, 1, 0); }), HereditaryError::fit_degenerate().what());
  // All-zero columns survive through the regularization: a zero fit, not an error.
  w = nnls_active_set({{0, 0}, {0, 0}}, {0, 0}, 2, 2);
  EXPECT_EQ(w, (std::vector<double>{0.0, 0.0}));
  EXPECT_THROW((void)nnls_active_set(a, {1, 2}, 3, 2), std::invalid_argument);
}

TEST(KelvinState, StepsExactlyForAConstantStress) {
  KelvinState st{{1.0, 10.0}, {0.0, 0.0}, {0.0, 0.0}};
  st.add_stress({0.5, 0.25, 9.0}, 2.0);  // the surplus coefficient is ignored
  EXPECT_EQ(st.target, (std::vector<double>{1.0, 0.5}));
  st.advance(0.0);
  st.advance(-1.0);
  EXPECT_EQ(st.total_creep(), 0.0);
  KelvinState halves = st;
  st.advance(10.0);
  halves.advance(5.0);
  halves.advance(5.0);
  EXPECT_NEAR(st.total_creep(), 1.0 * (1 - std::exp(-10.0)) + 0.5 * (1 - std::exp(-1.0)), 1e-15);
  EXPECT_NEAR(halves.total_creep(), st.total_creep(), 1e-15);
  st.advance(kNaN);
  EXPECT_TRUE(std::isnan(st.total_creep()));
}

}  // namespace
