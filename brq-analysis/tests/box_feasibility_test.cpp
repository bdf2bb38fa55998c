// A few equations in many boxed unknowns: a solution inside the boxes when there is one, and
// multipliers whose value bᵀy − Σ max over the box of rᵢ·aᵢᵀy proves that there is none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "nonlinear/box_feasibility.hpp"

namespace {

using brq_analysis::nonlinear::box_feasibility;
using brq_analysis::nonlinear::BoxFeasibility;
constexpr double kBoxTestInf = std::numeric_limits<double>::infinity();

struct BoxCase {
  std::string name;
  std::size_t rows;
  std::vector<double> columns;  // column by column
  std::vector<double> lo, hi, b;
  bool solvable;
};

// The value of the multipliers as a proof: bᵀy minus the most the boxes can give along them.
double proof_value(const BoxCase& c, const std::vector<double>& y) {
  double value = 0.0;
  for (std::size_t k = 0; k < c.rows; ++k) value += c.b[k] * y[k];
  for (std::size_t j = 0; j < c.lo.size(); ++j) {
    double z = 0.0;
    for (std::size_t k = 0; k < c.rows; ++k) z += c.columns[j * c.rows + k] * y[k];
    const double most = z > 0.0 ? c.hi[j] * z : z < 0.0 ? c.lo[j] * z : 0.0;
    value -= most;
  }
  return value;
}

// n unknowns in [0, cap] carrying a share of a load and its moment about the origin: the rows of
// a bed of capped springs at abscissae 0..n−1 under one force `total` at `at`.
BoxCase capped_bed(std::size_t n, double cap, double total, double at, bool solvable) {
  BoxCase c{"capped bed " + std::to_string(total), 2, {}, std::vector<double>(n, 0.0), std::vector<double>(n, cap),
            {total, total * at}, solvable};
  for (std::size_t j = 0; j < n; ++j) {
    c.columns.push_back(1.0);
    c.columns.push_back(static_cast<double>(j));
  }
  return c;
}

TEST(BoxFeasibility, SolvesOrProvesThatNothingSolves) {
  const std::vector<BoxCase> cases = {
      {"inside the boxes", 2, {1, 0, 0, 1, 1, 1}, {0, 0, 0}, {1, 1, 1}, {1.5, 0.5}, true},
      {"beyond the boxes", 2, {1, 0, 0, 1, 1, 1}, {0, 0, 0}, {1, 1, 1}, {3.0, 0.5}, false},
      {"on a vertex", 2, {1, 0, 0, 1, 1, 1}, {0, 0, 0}, {1, 1, 1}, {2.0, 2.0}, true},
      {"a free unknown", 2, {1, 1, 1, -1}, {-kBoxTestInf, 0}, {kBoxTestInf, kBoxTestInf}, {-3.0, -5.0}, true},
      {"no tension: a pull", 1, {1, 2, 3}, {0, 0, 0}, {kBoxTestInf, kBoxTestInf, kBoxTestInf}, {-1.0}, false},
      {"no tension: a push", 1, {1, 2, 3}, {0, 0, 0}, {kBoxTestInf, kBoxTestInf, kBoxTestInf}, {7.0}, true},
      {"a resultant beyond the last unknown", 2, {1, 0, 1, 1, 1, 2}, {0, 0, 0}, {kBoxTestInf, kBoxTestInf, kBoxTestInf}, {1.0, 2.5}, false},
      {"a tension cap", 1, {1, 1}, {-0.1, 0}, {kBoxTestInf, kBoxTestInf}, {-0.05}, true},
      {"beyond a tension cap", 1, {1, 1}, {-0.1, 0}, {kBoxTestInf, kBoxTestInf}, {-0.5}, false},
      {"a fixed unknown", 1, {1, 1}, {0.5, 0}, {0.5, 0.2}, {0.6}, true},
      {"a zero row", 2, {1, 0, 2, 0}, {0, 0}, {1, 1}, {1.0, 0.0}, true},
      {"a zero row with a right side", 2, {1, 0, 2, 0}, {0, 0}, {1, 1}, {1.0, 1e-3}, false},
      capped_bed(2000, 1e-3, 1.5, 1000.0, true),
      capped_bed(2000, 1e-3, 2.5, 1000.0, false),
      capped_bed(2000, 1e-3, 1.5, 700.0, false),
      capped_bed(2000, 1e-3, 1.5, 1990.0, false),
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    const BoxFeasibility out = box_feasibility(c.rows, c.columns, c.lo, c.hi, c.b);
    ASSERT_TRUE(out.settled);
    double size = 0.0;
    for (double v : c.b) size = std::max(size, std::abs(v));
    // The point stays in its boxes and misses the right side by the shortfall.
    double missed = 0.0;
    for (std::size_t k = 0; k < c.rows; ++k) {
      double row = 0.0;
      for (std::size_t j = 0; j < c.lo.size(); ++j) row += c.columns[j * c.rows + k] * out.r[j];
      missed += std::abs(c.b[k] - row);
    }
    for (std::size_t j = 0; j < c.lo.size(); ++j) {
      EXPECT_GE(out.r[j], c.lo[j]);
      EXPECT_LE(out.r[j], c.hi[j]);
    }
    EXPECT_NEAR(missed, out.shortfall, 1e-9 * size);
    if (c.solvable) {
      EXPECT_LE(out.shortfall, 1e-12 * size);
    } else {
      EXPECT_GT(out.shortfall, 1e-6 * size);
      // Strong duality: the multipliers prove exactly the shortfall.
      EXPECT_NEAR(proof_value(c, out.multipliers), out.shortfall, 1e-9 * size);
    }
  }
}

}  // namespace
