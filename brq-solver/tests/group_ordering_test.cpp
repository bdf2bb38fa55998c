// Column groups of identical pattern and the ordering AMD gives on their graph.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "brq_solver/sparse_cholesky.hpp"
#include "brq_solver/sparse_ldlt.hpp"
#include "lib/group_ordering.hpp"
#include "test_matrices.hpp"

namespace brq_solver::testing {
namespace {

using detail::Index;

struct GroupCase {
  std::string name;
  std::size_t n;
  std::vector<std::pair<std::size_t, std::size_t>> couplings;  // off-diagonal (i, j), i != j
  bool diagonal;                                               // store the diagonal entries
  std::vector<Index> starts;
};

void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.name; }

// Every pair of distinct columns in [first, last) coupled.
std::vector<std::pair<std::size_t, std::size_t>> clique(std::size_t first, std::size_t last) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  for (std::size_t j = first; j < last; ++j)
    for (std::size_t i = first; i < j; ++i) out.emplace_back(i, j);
  return out;
}

std::vector<std::pair<std::size_t, std::size_t>> join(
    std::vector<std::vector<std::pair<std::size_t, std::size_t>>> parts) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  for (auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Nodes of the given DOF counts in a chain, each node's DOFs coupled to all of its own and its
// neighbours' DOFs.
std::vector<std::pair<std::size_t, std::size_t>> node_chain(const std::vector<std::size_t>& sizes) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  std::size_t first = 0;
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    const std::size_t end = first + sizes[k] + (k + 1 < sizes.size() ? sizes[k + 1] : 0);
    auto part = clique(first, end);
    out.insert(out.end(), part.begin(), part.end());
    first += sizes[k];
  }
  return out;
}

detail::PermutedTriangle upper_of(const GroupCase& c) {
  Builder b(c.n);
  if (c.diagonal)
    for (std::size_t j = 0; j < c.n; ++j) b.add(j, j, 1.0);
  for (const auto& [i, j] : c.couplings) b.add(i, j, 1.0);
  return detail::summed_upper(b.build());
}

class PatternGroups : public ::testing::TestWithParam<GroupCase> {};

TEST_P(PatternGroups, AreTheRunsOfIdenticalColumns) {
  const GroupCase& c = GetParam();
  EXPECT_EQ(detail::pattern_group_starts(upper_of(c), c.n), c.starts);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, PatternGroups,
    ::testing::Values(
        GroupCase{"NodesOfSixDofs", 18, node_chain({6, 6, 6}), true, {0, 6, 12, 18}},
        GroupCase{"SupportedDofsLeaveSmallerNodes", 11, node_chain({6, 2, 3}), true, {0, 6, 8, 11}},
        GroupCase{"MissingDiagonalStillGroups", 3, clique(0, 3), false, {0, 3}},
        GroupCase{"UncoupledNeighbours", 3, {}, true, {0, 1, 2, 3}},
        GroupCase{"NeighboursSharingOnlyAThirdColumn", 3, {{0, 2}, {1, 2}}, true, {0, 1, 2, 3}},
        // Columns 0 and 1 agree above and on their diagonals and differ in row 3 only.
        GroupCase{"FirstColumnAloneBelow", 4, join({clique(0, 2), {{0, 3}}}), true, {0, 1, 2, 3, 4}},
        GroupCase{"SecondColumnAloneBelow", 4, join({clique(0, 2), {{1, 3}}}), true, {0, 1, 2, 3, 4}},
        // Column 3 reaches the last two columns of a clique of three, not the first.
        GroupCase{"LaterColumnSplitsAClique", 4, join({clique(0, 3), {{1, 3}, {2, 3}}}), true,
                  {0, 1, 3, 4}},
        GroupCase{"OneColumn", 1, {}, true, {0, 1}}),
    [](const auto& info) { return info.param.name; });

// A 12 x 4 grid of six-DOF nodes; every fifth node pinned (translations supported) and one
// rotation of node 7 supported, so groups of 6, 3 and 5 columns.
CscMatrix supported_frame() {
  const CscMatrix full = node_blocks(12, 4);
  std::vector<bool> keep(full.n, true);
  for (std::size_t node = 0; node < full.n / 6; node += 5)
    for (std::size_t d = 0; d < 3; ++d) keep[6 * node + d] = false;
  keep[6 * 7 + 5] = false;
  return principal_submatrix(full, keep);
}

TEST(GroupOrdering, KeepsEachGroupConsecutiveAndFillsNoMoreThanAmdOnAllColumns) {
  const CscMatrix a = supported_frame();
  const detail::PermutedTriangle upper = detail::summed_upper(a);
  const std::vector<Index> starts = detail::pattern_group_starts(upper, a.n);
  ASSERT_EQ(starts.size(), 48u + 1u);

  detail::CholmodSession session(detail::CholmodSession::LayoutChoice::ForceSupernodal);
  cholmod_common* cc = session.get();
  const std::vector<Index> perm = detail::group_amd_permutation(upper, a.n, cc);
  ASSERT_EQ(perm.size(), a.n);
  std::vector<Index> sorted = perm;
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t k = 0; k < a.n; ++k) ASSERT_EQ(sorted[k], Index(k));
  for (std::size_t k = 0; k < a.n;) {  // a group starts here and runs in its own order
    const auto g = std::upper_bound(starts.begin(), starts.end(), perm[k]) - starts.begin() - 1;
    ASSERT_EQ(perm[k], starts[g]) << k;
    for (Index j = starts[g]; j < starts[g + 1]; ++j, ++k) ASSERT_EQ(perm[k], j);
  }

  cholmod_sparse view = detail::upper_view(upper, a.n);
  detail::FactorPtr plain(cholmod_l_analyze(&view, cc), detail::FactorDeleter{cc});
  ASSERT_TRUE(plain);
  const double plain_fill = cc->lnz;
  detail::FactorPtr grouped = detail::analyze_on_group_ordering(upper, view, cc);
  ASSERT_TRUE(grouped);
  EXPECT_LE(cc->lnz, 1.05 * plain_fill);
  EXPECT_EQ(cc->method[0].ordering, CHOLMOD_AMD);  // the session's own setting is restored
}

TEST(GroupOrdering, BothFactorisationsSolveAFrameWithSupportedDofs) {
  const CscMatrix a = supported_frame();
  const std::vector<double> b = rhs_columns(a.n, 1);
  auto llt = SparseCholesky::factor(a);
  ASSERT_TRUE(llt.ok()) << llt.error().what();
  auto ldlt = SparseLdlt::factor(a);
  ASSERT_TRUE(ldlt.ok()) << ldlt.error().what();
  std::vector<double> x1 = b, x2 = b;
  SparseCholesky::solve_in_place(llt.value(), view(x1, a.n));
  SparseLdlt::solve_in_place(ldlt.value(), view(x2, a.n));
  EXPECT_LT(relative_residual(a, x1, b), 1e-12);
  EXPECT_LT(relative_residual(a, x2, b), 1e-12);
}

}  // namespace
}  // namespace brq_solver::testing
