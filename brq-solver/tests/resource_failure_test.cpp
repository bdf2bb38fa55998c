// A factorisation that runs out of memory says so: every allocation it makes, its own and the
// factorisation library's, is failed in turn, and each failure leaves as std::bad_alloc (MemoryError
// at the host), never as a property of the matrix (not positive definite, singular).
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "brq_model/out_of_memory.hpp"
#include "brq_solver/solve_error.hpp"
#include "brq_solver/sparse_cholesky.hpp"
#include "brq_solver/sparse_ldlt.hpp"
#include "failing_allocations.hpp"
#include "lib/cholmod_session.hpp"
#include "test_matrices.hpp"

namespace brq_solver::testing {
namespace {

// The solution of K x = 1 by one factorisation, or the solver's error thrown.
template <typename Solver>
std::vector<double> solve_ones(const CscMatrix& k) {
  auto factor = Solver::factor(k);
  if (!factor) throw factor.error();
  std::vector<double> x(k.n, 1.0);
  Solver::solve_in_place(factor.value(), {x.data(), k.n, 1});
  return x;
}

struct FactorisationCase {
  std::string name;
  std::function<CscMatrix()> matrix;  // made before any allocation is failed
  std::function<std::vector<double>(const CscMatrix&)> solve;
};

class ResourceFailure : public ::testing::TestWithParam<FactorisationCase> {};

TEST_P(ResourceFailure, EveryFailedAllocationIsReportedAsOutOfMemory) {
  const CscMatrix k_matrix = GetParam().matrix();
  const auto run = [&] { return GetParam().solve(k_matrix); };
  const std::vector<double> reference = run();
  std::size_t library_failures = 0;
  for (std::size_t k = 0;; ++k) {
    std::optional<std::vector<double>> solved;
    std::string out_of_memory;
    bool reached = false;
    {
      const FailingAllocation failing(k);
      try {
        solved = run();
      } catch (const std::bad_alloc& e) {
        out_of_memory = e.what();
      } catch (const std::exception& e) {
        ADD_FAILURE() << "allocation " << k << " failed as: " << e.what();
      }
      reached = failing.failed();
    }
    if (!reached) {  // every allocation of the run has been failed once
      ASSERT_TRUE(solved);
      EXPECT_EQ(*solved, reference);
      break;
    }
    // A failure may also be absorbed (a temporary buffer the library can do without).
    if (solved) {
      EXPECT_EQ(*solved, reference) << "allocation " << k;
    }
    if (out_of_memory.starts_with("out of memory building the symbolic analysis")) ++library_failures;
  }
  EXPECT_GT(library_failures, 0u);  // the library's own allocations were among them
}

INSTANTIATE_TEST_SUITE_P(
    Factorisations, ResourceFailure,
    ::testing::Values(
        FactorisationCase{"llt_supernodal", [] { return node_blocks(5, 4); }, solve_ones<SparseCholesky>},
        FactorisationCase{"ldlt_simplicial", [] { return grid_laplacian(4, 3, 2).build(); }, solve_ones<SparseLdlt>},
        FactorisationCase{"ldlt_supernodal", [] { return identity_plus_ones(40, 0.5); }, solve_ones<SparseLdlt>}),
    [](const auto& info) { return info.param.name; });

// A factor too large for the indices cannot be made for real in a test: the library's status
// alone. It is a backend failure that says what ran out, never a property of the matrix.
TEST(ResourceFailureStatus, AnIndexOverflowIsABackendFailureThatSaysSo) {
  const SolveError e = detail::analysis_failure(CHOLMOD_TOO_LARGE, 1'300'000);
  EXPECT_EQ(e.kind(), SolveErrorKind::Backend);
  EXPECT_EQ(std::string(e.what()),
            "solver backend failure (index overflow: the factor of a matrix of order 1300000 is too large for the "
            "integer indices of the factorisation library)");
  EXPECT_THROW((void)detail::analysis_failure(CHOLMOD_OUT_OF_MEMORY, 10), brq_model::OutOfMemory);
}

}  // namespace
}  // namespace brq_solver::testing
