// The P-Delta tangent rewritten in place must hold the bits of the triplet build it replaces, and
// the geometric template built node by node the structure of every bar's positions sorted.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

#include "brq_analysis/nonlinear/fixed_pattern.hpp"
#include "brq_analysis/nonlinear/pattern_tools.hpp"
#include "brq_analysis/nonlinear/union_tangent.hpp"
#include "brq_assembly/global_matrices.hpp"

namespace {

using brq_analysis::nonlinear::csc_triplets;
using brq_analysis::nonlinear::UnionTangent;
using brq_assembly::Triplet;
using brq_solver::CscMatrix;

std::vector<std::uint64_t> bits(const std::vector<double>& v) {
  std::vector<std::uint64_t> out;
  for (double x : v) out.push_back(std::bit_cast<std::uint64_t>(x));
  return out;
}

CscMatrix csc(std::size_t n, const std::vector<std::pair<std::size_t, std::size_t>>& at) {
  std::vector<Triplet> list;
  for (const auto& [r, c] : at) list.push_back({r, c, 0.0});
  return brq_assembly::csc_from_triplets(n, list);
}

TEST(UnionTangent, HoldsTheBitsOfTheTripletBuild) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  // Entries in K only, in the template only and in both; an empty column (3) and a column that
  // only the template reaches (4).
  const CscMatrix k0 = csc(5, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 2}, {0, 2}, {2, 0}});
  const CscMatrix g0 = csc(5, {{0, 0}, {2, 0}, {1, 1}, {0, 2}, {2, 2}, {4, 4}, {2, 4}, {4, 2}, {1, 2}, {2, 1}});
  struct Values {
    std::vector<double> k, g;
  };
  const std::vector<Values> sets = {
      {{1, 2, 3, 4, 5, 6, 7}, {8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
      // signed zeros: the seed −0.0 and the negation decide the sign of each result
      {{-0.0, 0.0, -0.0, 0.0, -0.0, 0.0, -0.0}, {0.0, -0.0, 0.0, -0.0, 0.0, -0.0, 0.0, -0.0, 0.0, -0.0}},
      {{1e16, -1.0, 1e-310, kNaN, -1e16, 3.0, 0.0}, {1e16, 1.0, kNaN, -1e-310, 1e16, -0.0, 2.0, 5.0, -7.0, 0.0}},
  };
  UnionTangent kt(k0, g0);
  CscMatrix k = k0, g = g0;
  for (const Values& v : sets) {
    k.values = v.k;
    g.values = v.g;
    std::vector<Triplet> list = csc_triplets(k, 1.0);
    for (Triplet t : csc_triplets(g, 1.0)) {
      t.value = -t.value;  // as the slots are written: a NaN changes sign, as it would not by −1·x
      list.push_back(t);
    }
    brq_analysis::nonlinear::FixedPatternMatrix reference(5, list);
    const CscMatrix& built = reference.refill(list);
    const CscMatrix& got = kt.refill(k, g);
    EXPECT_EQ(got.colptr, built.colptr);
    EXPECT_EQ(got.rowind, built.rowind);
    EXPECT_EQ(bits(got.values), bits(built.values));
  }
  g.values.pop_back();
  EXPECT_THROW(kt.refill(k, g), std::invalid_argument);
  CscMatrix unsorted = k0;
  std::swap(unsorted.rowind[0], unsorted.rowind[1]);
  EXPECT_THROW(UnionTangent(unsorted, g0), std::invalid_argument);
  EXPECT_THROW(UnionTangent(k0, csc(4, {{0, 0}})), std::invalid_argument);
}

TEST(UnionTangent, GeometricTemplateIsEveryBarsFreePositionsSorted) {
  // Six nodes: node 0 fixed, node 2 partly blocked, node 5 without any bar; bars joining nodes in
  // either order, one pair twice, one bar from a node to a higher and a lower neighbour.
  const std::vector<std::array<bool, 6>> blocked = {
      {true, true, true, true, true, true}, {}, {false, true, true, false, false, true}, {}, {}, {}};
  brq_assembly::DofMap dofs;
  dofs.n_nodes = blocked.size();
  for (const auto& node : blocked)
    for (bool b : node) dofs.map.push_back(b ? std::nullopt : std::optional<std::size_t>(dofs.n_free++));
  std::vector<brq_assembly::BarKinematics> bars;
  for (const auto& [a, b] : std::vector<std::pair<std::size_t, std::size_t>>{{3, 1}, {0, 1}, {1, 2}, {4, 2}, {2, 4}, {3, 4}}) {
    bars.emplace_back();
    bars.back().node_or = a;
    bars.back().node_ex = b;
  }
  std::vector<std::pair<std::size_t, std::size_t>> at;
  for (const auto& bar : bars)
    for (std::size_t e = 0; e < 12; ++e)
      for (std::size_t f = 0; f < 12; ++f) {
        const auto row = dofs.equation(6 * (e < 6 ? bar.node_or : bar.node_ex) + e % 6);
        const auto col = dofs.equation(6 * (f < 6 ? bar.node_or : bar.node_ex) + f % 6);
        if (row && col) at.emplace_back(*row, *col);
      }
  const CscMatrix expected = csc(dofs.n_free, at);
  const CscMatrix got = brq_analysis::nonlinear::geometric_template(bars, dofs);
  EXPECT_EQ(got.n, expected.n);
  EXPECT_EQ(got.colptr, expected.colptr);
  EXPECT_EQ(got.rowind, expected.rowind);
  EXPECT_EQ(bits(got.values), bits(expected.values));
}

}  // namespace
