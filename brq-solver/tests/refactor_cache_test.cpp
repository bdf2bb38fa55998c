// Refactorisations that keep the matrix's layout between calls must give the bits, the failures
// and the refusals of refactorisations that lay it out afresh, whatever changes between calls.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "brq_solver/sparse_ldlt.hpp"
#include "test_matrices.hpp"

namespace brq_solver::testing {
namespace {

// The off-diagonal entries with (row + column) % 7 == 0 left out: a pattern inside the analysis
// of the full one.
CscMatrix thinned(const CscMatrix& a) {
  CscMatrix out;
  out.n = a.n;
  out.colptr.assign(a.n + 1, 0);
  for (std::size_t c = 0; c < a.n; ++c) {
    for (std::size_t p = a.colptr[c]; p < a.colptr[c + 1]; ++p) {
      if (a.rowind[p] != c && (a.rowind[p] + c) % 7 == 0) continue;
      out.rowind.push_back(a.rowind[p]);
      out.values.push_back(a.values[p]);
    }
    out.colptr[c + 1] = out.rowind.size();
  }
  return out;
}

// `a` with couplings between each column and the one a third of the order away: an analysis of
// it orders the shared entries differently.
CscMatrix widened(const CscMatrix& a) {
  Builder wide(a.n);
  for (std::size_t c = 0; c < a.n; ++c) {
    for (std::size_t p = a.colptr[c]; p < a.colptr[c + 1]; ++p)
      if (a.rowind[p] <= c) wide.add(a.rowind[p], c, a.values[p]);
    if ((c + a.n / 3) % a.n != c) wide.add((c + a.n / 3) % a.n, c, 1e-3);
  }
  return wide.build();
}

CscMatrix with_values(CscMatrix a, const std::function<double(std::size_t, double)>& value) {
  for (std::size_t p = 0; p < a.values.size(); ++p) a.values[p] = value(p, a.values[p]);
  return a;
}

std::vector<std::uint64_t> bits(const std::vector<double>& v) {
  std::vector<std::uint64_t> out;
  for (double x : v) out.push_back(std::bit_cast<std::uint64_t>(x));
  return out;
}

// Outcome of one refactorisation: "ok", the error text, or "refused".
std::string outcome(const std::function<SolveStatus()>& refactor) {
  try {
    const SolveStatus status = refactor();
    return status ? status->what() : "ok";
  } catch (const std::invalid_argument&) {
    return "refused";
  }
}

struct CacheCase {
  const char* name;
  CscMatrix full;
  FactorLayout layout;
};

TEST(RefactorCache, EverySequenceGivesTheFreshLayoutsBits) {
  const std::vector<CacheCase> cases = {
      {"grid 6x5 (simplicial)", grid_laplacian(6, 5, 1).build(), FactorLayout::Simplicial},
      {"grid 10x10x10 (supernodal)", grid_laplacian(10, 10, 10).build(), FactorLayout::Supernodal},
      {"frame 12x4 (simplicial)", node_blocks(12, 4), FactorLayout::Simplicial},
      {"frame 30x12 (supernodal)", node_blocks(30, 12), FactorLayout::Supernodal},
  };
  for (const CacheCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CscMatrix& a = c.full;
    const CscMatrix b = thinned(a);
    ASSERT_LT(b.values.size(), a.values.size());
    const SharedSymbolic analysis = SparseLdlt::symbolic(a).value();
    ASSERT_EQ(analysis->layout(), c.layout);
    const SharedSymbolic same_pattern = SparseLdlt::symbolic(a).value();  // another analysis object
    const SharedSymbolic of_thinned = SparseLdlt::symbolic(b).value();
    const SharedSymbolic of_widened = SparseLdlt::symbolic(widened(a)).value();
    ASSERT_NE(of_widened->stored_value_count(), analysis->stored_value_count());
    struct Step {
      const char* what;
      const SharedSymbolic& analysis;
      CscMatrix matrix;
    };
    const std::vector<Step> steps = {
        {"first", analysis, a},
        {"new values, signs mixed", analysis, with_values(a, [](std::size_t p, double v) { return p % 3 ? v : -2.5 * v; })},
        {"pattern inside the analysis", analysis, with_values(b, [](std::size_t p, double v) { return v + 1e-3 * double(p); })},
        {"the first pattern again", analysis, a},
        {"zero matrix: singular", analysis, with_values(a, [](std::size_t, double) { return 0.0; })},
        {"after the failure", analysis, with_values(a, [](std::size_t p, double v) { return v * (1.0 + 1e-9 * double(p)); })},
        {"another analysis", same_pattern, a},
        {"an analysis of a wider pattern", of_widened, a},
        {"entries outside the analysis", of_thinned, a},
        {"thinned on its own analysis", of_thinned, b},
    };
    RefactorCache cache;
    LdltFactor kept, fresh;
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      const std::string expected = outcome([&] { return SparseLdlt::refactor(fresh, step.analysis, step.matrix); });
      const std::string got = outcome([&] { return SparseLdlt::refactor(kept, step.analysis, step.matrix, cache); });
      EXPECT_EQ(got, expected);
      if (expected == "ok") {
        EXPECT_EQ(bits(kept.values), bits(fresh.values));
      }
    }
  }
}

}  // namespace
}  // namespace brq_solver::testing
