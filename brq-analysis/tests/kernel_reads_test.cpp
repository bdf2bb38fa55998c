// The dense kernels read nothing past the buffers they are given: each buffer ends where an
// unreadable page begins, so a read past it ends the test with SIGSEGV. OpenBLAS picks its kernels
// when it loads: run under OPENBLAS_CORETYPE=Prescott (SSE2 kernels, whose dsymv reads past its
// output vector) as well as the native one.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <stdexcept>
#include <vector>

#include "dynamics/panel_cholesky.hpp"
#include "dynamics/syevd_steps.hpp"

namespace brq_analysis::dynamics::detail {
namespace {

// `count` values ending where an unreadable page begins, filled with `fill`.
template <class T>
class GuardedArray {
 public:
  GuardedArray(std::size_t count, T fill) : page_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
    const std::size_t bytes = std::max<std::size_t>(count, 1) * sizeof(T);
    length_ = ((bytes + page_ - 1) / page_ + 1) * page_;
    void* base = mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) throw std::runtime_error("mmap failed");
    base_ = static_cast<char*>(base);
    char* guard = base_ + length_ - page_;
    if (mprotect(guard, page_, PROT_NONE) != 0) throw std::runtime_error("mprotect failed");
    data_ = {reinterpret_cast<T*>(guard) - count, count};
    std::fill(data_.begin(), data_.end(), fill);
  }
  GuardedArray(const GuardedArray&) = delete;
  GuardedArray& operator=(const GuardedArray&) = delete;
  ~GuardedArray() { munmap(base_, length_); }
  std::span<T> span() { return data_; }
  T* data() { return data_.data(); }

 private:
  std::size_t page_, length_ = 0;
  char* base_ = nullptr;
  std::span<T> data_;
};

// Column-major symmetric matrix of order n with a spread of eigenvalues.
std::vector<double> symmetric_with_spread(std::size_t n) {
  std::vector<double> a(n * n);
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t i = 0; i < n; ++i)
      a[j * n + i] = 1.0 / static_cast<double>(1 + i + j) + (i == j ? std::cos(static_cast<double>(i)) : 0.0);
  return a;
}

// The decomposition in steps on a workspace of exactly the size it asks for, ending at a guard page
// and filled with NaN (only its slack is read before being written), as are the matrix and the
// eigenvalues: no fault, and the answer of the decomposition on a workspace of its own. Orders on
// either side of the panel sizes of the reduction and of the back transform.
TEST(KernelReads, SymmetricEigenStepsStayInTheirBuffers) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  for (const std::size_t n : {2u, 3u, 4u, 5u, 12u, 31u, 33u, 40u, 64u, 65u, 100u}) {
    for (const bool vectors : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "n = " << n << (vectors ? ", vectors" : ", values"));
      const std::vector<double> matrix = symmetric_with_spread(n);
      std::vector<double> own_a = matrix, own_w(n);
      ASSERT_EQ(syevd_lower_in_steps(own_a.data(), n, own_w.data(), vectors), 0);

      const SyevdWorkspaceSize size = syevd_workspace_size(n, vectors);
      GuardedArray<double> a(n * n, kNaN), w(n, kNaN), work(size.doubles, kNaN);
      GuardedArray<int> iwork(size.ints, -1);
      std::copy(matrix.begin(), matrix.end(), a.data());
      ASSERT_EQ(syevd_lower_in_steps(a.data(), n, w.data(), vectors, work.span(), iwork.span()), 0);

      // Kernels may take other paths on other alignments: the same answer to rounding, and
      // eigenpairs of the matrix.
      const double scale = std::max(std::abs(own_w.front()), std::abs(own_w.back()));
      for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(w.data()[i], own_w[i], 1e-12 * scale) << "eigenvalue " << i;
      if (vectors) {
        for (std::size_t j = 0; j < n; ++j) {
          const double* v = a.data() + j * n;
          double worst = 0.0;
          for (std::size_t i = 0; i < n; ++i) {
            double r = -w.data()[j] * v[i];
            for (std::size_t k = 0; k < n; ++k) r += matrix[k * n + i] * v[k];
            worst = std::max(worst, std::abs(r));
          }
          EXPECT_LT(worst, 1e-12 * scale) << "eigenvector " << j;
        }
      }
    }
  }
}

// The panel Cholesky factor (dsyrk, dpotrf, dgemm, dtrsm on the matrix in place), across one and
// several panels.
TEST(KernelReads, PanelCholeskyStaysInItsMatrix) {
  for (const std::size_t n : {std::size_t{1}, std::size_t{2}, std::size_t{33}, kCholeskyPanel + 3}) {
    SCOPED_TRACE(::testing::Message() << "n = " << n);
    std::vector<double> spd = symmetric_with_spread(n);
    for (std::size_t i = 0; i < n; ++i) spd[i * n + i] += static_cast<double>(n);
    GuardedArray<double> a(n * n, 0.0);
    std::copy(spd.begin(), spd.end(), a.data());
    EXPECT_EQ(factor_lower_in_panels(a.data(), n), 0);
  }
}

}  // namespace
}  // namespace brq_analysis::dynamics::detail
