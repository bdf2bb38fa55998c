// Column groups of identical pattern, AMD on their graph, and the analysis on the expanded order.
#include "group_ordering.hpp"

#include <algorithm>
#include <cstddef>

namespace brq_solver::detail {

namespace {

// End of the entries of column c above its diagonal (rows are ascending, so a diagonal is last).
Index above_diagonal_end(const PermutedTriangle& upper, std::size_t c) {
  const Index end = upper.colptr[c + 1];
  return end > upper.colptr[c] && upper.rowind[std::size_t(end - 1)] == Index(c) ? end - 1 : end;
}

// The group graph as an upper triangle: group g's column lists the groups h <= g it touches.
// The last column of a group holds every row of the group's pattern up to the group itself.
struct GroupGraph {
  std::vector<Index> colptr;
  std::vector<Index> rowind;
};

GroupGraph group_graph(const PermutedTriangle& upper, const std::vector<Index>& starts) {
  const std::size_t groups = starts.size() - 1;
  std::vector<Index> group_of(static_cast<std::size_t>(starts.back()));
  for (std::size_t g = 0; g < groups; ++g) {
    std::fill(group_of.begin() + starts[g], group_of.begin() + starts[g + 1], Index(g));
  }
  GroupGraph graph;
  graph.colptr.assign(groups + 1, 0);
  for (std::size_t g = 0; g < groups; ++g) {
    const auto last = std::size_t(starts[g + 1] - 1);
    for (Index p = upper.colptr[last]; p < upper.colptr[last + 1]; ++p) {
      const Index h = group_of[std::size_t(upper.rowind[std::size_t(p)])];
      const bool repeated = Index(graph.rowind.size()) > graph.colptr[g] && graph.rowind.back() == h;
      if (!repeated) graph.rowind.push_back(h);
    }
    graph.colptr[g + 1] = Index(graph.rowind.size());
  }
  return graph;
}

}  // namespace

std::vector<Index> pattern_group_starts(const PermutedTriangle& upper, std::size_t n) {
  // differs[j]: columns j and j + 1 have different patterns.
  std::vector<unsigned char> differs(n, 0);
  const auto& rows = upper.rowind;
  for (std::size_t c = 0; c < n; ++c) {
    const Index begin = upper.colptr[c];
    const Index end = above_diagonal_end(upper, c);
    if (c > 0) {
      // Above the diagonal: column c holds exactly its predecessor's rows, then c - 1 itself.
      const Index prev_begin = upper.colptr[c - 1];
      const Index prev_end = above_diagonal_end(upper, c - 1);
      const bool same = end - begin == prev_end - prev_begin + 1 &&
                        rows[std::size_t(end - 1)] == Index(c - 1) &&
                        std::equal(rows.begin() + prev_begin, rows.begin() + prev_end,
                                   rows.begin() + begin);
      if (!same) differs[c - 1] = 1;
    }
    // Below both diagonals, row c of columns r and r + 1 is read from column c: both or neither.
    for (Index p = begin; p < end; ++p) {
      const Index r = rows[std::size_t(p)];
      if (r + 1 < Index(c) && (p + 1 == end || rows[std::size_t(p + 1)] != r + 1)) {
        differs[std::size_t(r)] = 1;
      }
      if (r > 0 && (p == begin || rows[std::size_t(p - 1)] != r - 1)) differs[std::size_t(r - 1)] = 1;
    }
  }
  std::vector<Index> starts{0};
  for (std::size_t j = 0; j + 1 < n; ++j) {
    if (differs[j]) starts.push_back(Index(j + 1));
  }
  starts.push_back(Index(n));
  return starts;
}

std::vector<Index> group_amd_permutation(const PermutedTriangle& upper, std::size_t n,
                                         cholmod_common* cc) {
  const std::vector<Index> starts = pattern_group_starts(upper, n);
  const GroupGraph graph = group_graph(upper, starts);
  const std::size_t groups = starts.size() - 1;
  cholmod_sparse view = upper_pattern_view(graph.colptr, graph.rowind, groups);
  std::vector<Index> group_order(groups);
  if (!cholmod_l_amd(&view, nullptr, 0, group_order.data(), cc)) return {};
  std::vector<Index> perm;
  perm.reserve(n);
  for (const Index g : group_order) {
    for (Index j = starts[std::size_t(g)]; j < starts[std::size_t(g) + 1]; ++j) perm.push_back(j);
  }
  return perm;
}

FactorPtr analyze_on_group_ordering(const PermutedTriangle& upper, cholmod_sparse& view,
                                    cholmod_common* cc) {
  std::vector<Index> perm = group_amd_permutation(upper, view.nrow, cc);
  if (perm.empty()) return FactorPtr(nullptr, FactorDeleter{cc});
  const int nmethods = cc->nmethods;
  const int ordering = cc->method[0].ordering;
  cc->nmethods = 1;
  cc->method[0].ordering = CHOLMOD_GIVEN;
  FactorPtr factor(cholmod_l_analyze_p(&view, perm.data(), nullptr, 0, cc), FactorDeleter{cc});
  cc->nmethods = nmethods;
  cc->method[0].ordering = ordering;
  return factor;
}

}  // namespace brq_solver::detail
