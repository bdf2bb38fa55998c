// The program's supernodal LLᵀ makes the library's dense calls in the library's order: its factor
// must hold the very bits of the library's own supernodal factorisation on the same analysis.
#include <gtest/gtest.h>

#include <cholmod.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "brq_solver/sparse_cholesky.hpp"
#include "lib/cholmod_session.hpp"
#include "lib/permuted_triangle.hpp"
#include "test_matrices.hpp"

namespace brq_solver::testing {
namespace {

struct NumericCase {
  std::string name;
  std::function<CscMatrix()> matrix;
};

void PrintTo(const NumericCase& c, std::ostream* os) { *os << c.name; }

// A 12 x 4 grid of six-DOF nodes; every fifth node pinned (translations supported) and one
// rotation of node 7 supported: supernodes of uneven widths, descendants touching part of a panel.
CscMatrix supported_frame() {
  const CscMatrix full = node_blocks(12, 4);
  std::vector<bool> keep(full.n, true);
  for (std::size_t node = 0; node < full.n / 6; node += 5)
    for (std::size_t d = 0; d < 3; ++d) keep[6 * node + d] = false;
  keep[6 * 7 + 5] = false;
  return principal_submatrix(full, keep);
}

// The library's own supernodal factorisation of `a` on the same analysis.
struct LibraryFactor {
  explicit LibraryFactor(const CscMatrix& a)
      : upper(detail::summed_upper(a)), view(detail::upper_view(upper, a.n)) {
    detail::keep_openmp_on_the_calling_thread();
    l.reset(cholmod_l_analyze(&view, session.get()));
    if (l) cholmod_l_factorize(&view, l.get(), session.get());
  }
  int status() { return session.get()->status; }

  detail::CholmodSession session{detail::CholmodSession::LayoutChoice::ForceSupernodal};
  detail::PermutedTriangle upper;
  cholmod_sparse view;
  detail::FactorPtr l{nullptr, detail::FactorDeleter{session.get()}};
};

class CholeskyNumeric : public ::testing::TestWithParam<NumericCase> {};

TEST_P(CholeskyNumeric, HoldsTheLibrarysBits) {
  const CscMatrix a = GetParam().matrix();
  SolveResult<CholeskyFactor> own = SparseCholesky::factor(a);
  ASSERT_TRUE(own.ok()) << own.error().what();

  LibraryFactor lib(a);
  ASSERT_TRUE(lib.l);
  ASSERT_EQ(lib.status(), CHOLMOD_OK);
  ASSERT_TRUE(lib.l->is_super);
  ASSERT_EQ(std::size_t(lib.l->xsize), own.value().values.size());
  EXPECT_EQ(std::memcmp(lib.l->x, own.value().values.data(), own.value().values.size() * sizeof(double)), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Matrices, CholeskyNumeric,
    ::testing::Values(NumericCase{"Grid", [] { return grid_laplacian(12, 10, 8).build(); }},
                      NumericCase{"NodeBlocks", [] { return node_blocks(30, 12); }},
                      NumericCase{"SupportedFrame", supported_frame},
                      NumericCase{"WideSupernode", [] { return identity_plus_ones(300, 0.5); }}),
    [](const auto& info) { return info.param.name; });

// Indefinite matrices stop where the library's factorisation stops: the same pivot, met inside a
// supernode after descendant updates (shifted grids and frames) or in its second column (dense).
TEST(CholeskyNumeric, NamesTheLibrarysFailedPivot) {
  const double grid_shift = 0.5 * (grid_eigenvalue(1, 1, 1, 12, 10, 8) + grid_eigenvalue(2, 1, 1, 12, 10, 8));
  const double frame_shift = 0.5 * (grid_eigenvalue(1, 1, 1, 30, 12, 1) + grid_eigenvalue(2, 1, 1, 30, 12, 1));
  const NumericCase cases[] = {
      {"Grid", [&] { return grid_laplacian(12, 10, 8, grid_shift).build(); }},
      {"DeepGrid", [] { return grid_laplacian(12, 10, 8, 3.0).build(); }},
      {"NodeBlocks", [&] { return node_blocks(30, 12, frame_shift); }},
      {"WideSupernode", [] { return identity_plus_ones(300, -0.5); }},
  };
  for (const NumericCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CscMatrix a = c.matrix();
    LibraryFactor lib(a);
    ASSERT_TRUE(lib.l);
    ASSERT_EQ(lib.status(), CHOLMOD_NOT_POSDEF);
    const SolveResult<CholeskyFactor> own = SparseCholesky::factor(a);
    ASSERT_FALSE(own.ok());
    EXPECT_EQ(own.error().kind(), SolveErrorKind::NotPositiveDefinite);
    EXPECT_EQ(own.error().detail(),
              "Numeric(NonPositivePivot { index: " + std::to_string(lib.l->minor) + " })");
  }
}

// One equation: a 1 x 1 supernode with nothing below its diagonal block; a column without entries
// is a zero pivot.
TEST(CholeskyNumeric, OneEquation) {
  struct Case {
    std::vector<std::size_t> colptr, rowind;
    std::vector<double> values;
    bool ok;
  };
  const Case cases[] = {{{0, 1}, {0}, {4.0}, true},
                        {{0, 1}, {0}, {-1.0}, false},
                        {{0, 1}, {0}, {0.0}, false},
                        {{0, 0}, {}, {}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values.empty() ? std::string("no entry") : std::to_string(c.values[0]));
    const CscMatrix a{1, c.colptr, c.rowind, c.values};
    SolveResult<CholeskyFactor> f = SparseCholesky::factor(a);
    ASSERT_EQ(f.ok(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(f.error().detail(), "Numeric(NonPositivePivot { index: 0 })");
      continue;
    }
    EXPECT_EQ(f.value().values, std::vector<double>{2.0});
    std::vector<double> x = {6.0, -2.0};
    SparseCholesky::solve_in_place(f.value(), {x.data(), 1, 2});
    EXPECT_EQ(x, (std::vector<double>{1.5, -0.5}));
  }
}

TEST(CholeskyNumeric, BothFactorisationsSolveAFrameWithSupportedDofs) {
  const CscMatrix a = supported_frame();
  const std::vector<double> b = rhs_columns(a.n, 1);
  auto llt = SparseCholesky::factor(a);
  ASSERT_TRUE(llt.ok()) << llt.error().what();
  std::vector<double> x = b;
  SparseCholesky::solve_in_place(llt.value(), view(x, a.n));
  EXPECT_LT(relative_residual(a, x, b), 1e-12);
}

}  // namespace
}  // namespace brq_solver::testing
