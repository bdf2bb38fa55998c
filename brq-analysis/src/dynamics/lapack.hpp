// The LAPACK and BLAS routines of the linked OpenBLAS used by the dense kernels (LP64 integers,
// Fortran hidden string lengths passed explicitly).
#pragma once

#include <cstddef>

extern "C" {
void dpotrf_(const char* uplo, const int* n, double* a, const int* lda, int* info, std::size_t uplo_len);
void dtrsm_(const char* side, const char* uplo, const char* transa, const char* diag, const int* m,
            const int* n, const double* alpha, const double* a, const int* lda, double* b, const int* ldb,
            std::size_t side_len, std::size_t uplo_len, std::size_t transa_len, std::size_t diag_len);
void dgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k, const double* alpha,
            const double* a, const int* lda, const double* b, const int* ldb, const double* beta, double* c,
            const int* ldc, std::size_t transa_len, std::size_t transb_len);
void dsyevd_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda, double* w,
             double* work, const int* lwork, int* iwork, const int* liwork, int* info,
             std::size_t jobz_len, std::size_t uplo_len);
}

namespace brq_analysis::dynamics::detail {

// Pins OpenBLAS to one thread on first use, so that no result depends on the thread count.
void pin_blas_threads();

// Order as the LAPACK integer; the callers keep n within kMaxDenseEigenOrder-sized bounds.
int lapack_int(std::size_t n);

}  // namespace brq_analysis::dynamics::detail
