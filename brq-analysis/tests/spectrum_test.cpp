// Spectral ordinates of the table, EN 1998-1 and PS-92 spectra.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "brq_analysis/dynamics/spectrum.hpp"

namespace {

using namespace brq_analysis::dynamics;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const Spectrum kElastic{Spectrum::Ec8Elastic{2.943, 1.2, 0.15, 0.5, 2.0, 1.0}};
const Spectrum kDesign{Spectrum::Ec8Design{2.943, 1.2, 0.15, 0.5, 2.0, 1.5, 0.2}};
// Site S1 with ag = 3 and q = 2.
const Spectrum kPs92Elastic{Spectrum::Ps92{false, 3.0, 0.2, 0.4, 3.2, 1.0, 2.5, 2.0}};
const Spectrum kPs92Design{Spectrum::Ps92{true, 3.0, 0.2, 0.4, 3.2, 1.0, 2.5, 2.0}};

struct Ordinate {
  const Spectrum* spectrum;
  double t;
  double sa;
};

TEST(Spectrum, CodeOrdinates) {
  const double two_thirds = 2.0 / 3.0;
  const std::vector<Ordinate> cases{
      // EN 1998-1, ag 2.943, S 1.2, T_B, T_C, T_D = 0.15, 0.5, 2.
      {&kElastic, 0.0, 3.5316}, {&kElastic, 0.3, 8.829}, {&kElastic, 1.0, 4.4145}, {&kElastic, 3.0, 0.981},
      {&kDesign, 0.0, 2.3544},  {&kDesign, 0.3, 5.886},  {&kDesign, 1.0, 2.943},   {&kDesign, 3.0, 0.654},
      // Far beyond T_D the design spectrum rests on beta·ag.
      {&kDesign, 20.0, 0.2 * 2.943},
      // PS-92: rising branch (the design one floored by rm/q), plateau, both descents.
      {&kPs92Elastic, 0.1, 3.0 * 1.75}, {&kPs92Design, 0.1, 3.0 * 1.75}, {&kPs92Design, 0.02, 3.0 * 1.25},
      {&kPs92Elastic, 0.3, 7.5}, {&kPs92Design, 0.3, 7.5},
      {&kPs92Elastic, 1.0, 3.0 * 2.5 * 0.4}, {&kPs92Design, 1.0, 3.0 * 2.5 * std::pow(0.4, two_thirds)},
      {&kPs92Elastic, 5.0, 3.0 * 2.5 * 0.4 * 3.2 / 25.0},
      {&kPs92Design, 5.0, 3.0 * 2.5 * std::pow(0.125, two_thirds) * std::pow(3.2 / 5.0, 5.0 / 3.0)},
      // T = +inf, a negative T and NaN (read as 0).
      {&kElastic, kInf, 0.0}, {&kDesign, kInf, 0.2 * 2.943}, {&kPs92Elastic, kInf, 0.0}, {&kPs92Design, kInf, 0.0},
      {&kElastic, -1.0, 3.5316}, {&kDesign, -1.0, 2.3544}, {&kPs92Elastic, -1.0, 3.0}, {&kPs92Design, -1.0, 3.75},
      {&kElastic, kNaN, 3.5316}, {&kPs92Design, kNaN, 3.75},
  };
  for (const Ordinate& c : cases) EXPECT_NEAR(c.spectrum->sa(c.t), c.sa, 1e-12) << "T = " << c.t;
}

// The plateau is ((ag·s)·2.5)/q and the descent ((ag·s)·(2.5/q))·tc/T: with q = 1.17 the two
// roundings of ag·s·2.5/q differ in the last bit.
TEST(Spectrum, DesignOrdinatesRoundAsWritten) {
  const double ag = 2.943, s = 1.2, q = 1.17;
  const Spectrum design{Spectrum::Ec8Design{ag, s, 0.15, 0.5, 2.0, q, 0.2}};
  EXPECT_EQ(design.sa(0.3), ag * s * 2.5 / q);
  EXPECT_EQ(design.sa(1.0), ag * s * (2.5 / q) * 0.5 / 1.0);
  EXPECT_EQ(design.sa(0.1), ag * s * (2.0 / 3.0 + (0.1 / 0.15) * (2.5 / q - 2.0 / 3.0)));
}

TEST(Spectrum, ElasticBranchesMeetAtTheCorners) {
  for (const Spectrum* s : {&kElastic, &kPs92Elastic, &kDesign}) {
    for (double corner : {0.15, 0.5, 2.0, 0.2, 0.4, 3.2}) {
      const double below = s->sa(corner);
      const double above = s->sa(std::nextafter(corner, kInf));
      EXPECT_NEAR(below, above, 1e-12 * std::fabs(below)) << corner;
    }
  }
}

TEST(Spectrum, Table) {
  const auto table = [](std::vector<std::pair<double, double>> p) { return Spectrum{Spectrum::Table{std::move(p)}}; };
  EXPECT_EQ(table({}).sa(1.0), 0.0);
  EXPECT_EQ(table({{1.0, 7.0}}).sa(-3.0), 7.0);
  EXPECT_EQ(table({{1.0, 7.0}}).sa(kInf), 7.0);
  const Spectrum s = table({{0.0, 1.0}, {1.0, 3.0}, {2.0, 2.0}});
  EXPECT_EQ(s.sa(0.5), 2.0);
  EXPECT_EQ(s.sa(1.5), 2.5);
  EXPECT_EQ(s.sa(-1.0), 1.0);   // not clamped, first value below
  EXPECT_EQ(s.sa(kInf), 2.0);   // last value beyond
  EXPECT_EQ(s.sa(kNaN), 2.0);   // nothing brackets NaN
  // Equal periods bracketing t: fraction 0, the first point's value.
  EXPECT_EQ(table({{0.0, 1.0}, {1.0, 4.0}, {1.0, 9.0}, {2.0, 0.0}}).sa(1.0), 4.0);
  // Unsorted points: the first bracketing pair in list order, else the last value.
  EXPECT_EQ(table({{0.0, 0.0}, {2.0, 2.0}, {1.0, 5.0}, {3.0, 3.0}}).sa(2.5), 3.5);
  EXPECT_EQ(table({{0.0, 0.0}, {2.0, 2.0}, {1.0, 5.0}, {3.0, 3.0}}).sa(1.5), 1.5);
}

// The checked table: the unsorted lists above are refused, steps and the empty table pass.
TEST(Spectrum, CheckedTable) {
  EXPECT_EQ(table_spectrum({}).sa(1.0), 0.0);
  EXPECT_EQ(table_spectrum({{0.0, 1.0}, {1.0, 4.0}, {1.0, 9.0}, {2.0, 0.0}}).sa(1.5), 4.5);
  const auto refusal = [](std::vector<std::pair<double, double>> p) -> std::string {
    try {
      table_spectrum(std::move(p));
    } catch (const SpectrumError& error) {
      return error.what();
    }
    return "accepted";
  };
  EXPECT_EQ(refusal({{0.0, 0.0}, {2.0, 2.0}, {1.0, 5.0}}),
            "Spectrum.table: periods must not decrease (point 2 has period 1 after 2)");
  EXPECT_EQ(refusal({{kNaN, 1.0}}), "Spectrum.table: period NaN at point 0 is not finite");
  EXPECT_EQ(refusal({{0.0, 1.0}, {-kInf, 1.0}}), "Spectrum.table: period -inf at point 1 is not finite");
}

TEST(Spectrum, Ps92Sites) {
  struct Site {
    const char* text;
    Ps92Site row;
  };
  for (const Site& c : {Site{"S0", {0.15, 0.30, 2.67, 1.0, 2.5}}, Site{"S1", {0.20, 0.40, 3.20, 1.0, 2.5}},
                        Site{"S2", {0.30, 0.60, 3.85, 0.9, 2.25}}, Site{"S3", {0.45, 0.90, 4.44, 0.8, 2.0}},
                        Site{" \ts0\n", {0.15, 0.30, 2.67, 1.0, 2.5}}, Site{"s2", {0.30, 0.60, 3.85, 0.9, 2.25}}}) {
    SCOPED_TRACE(c.text);
    const auto row = ps92_site_params(c.text);
    ASSERT_TRUE(row);
    EXPECT_EQ(std::vector<double>({row->tb, row->tc, row->td, row->ra, row->rm}),
              std::vector<double>({c.row.tb, c.row.tc, c.row.td, c.row.ra, c.row.rm}));
  }
  for (const char* bad : {"S4", "S", "", "S 1", "X1", "S01"}) EXPECT_FALSE(ps92_site_params(bad)) << bad;
}

}  // namespace
