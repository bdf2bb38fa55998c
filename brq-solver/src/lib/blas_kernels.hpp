// The Fortran BLAS kernels used by the supernodal LDLᵀ and the triangular solves (LP64 integers).
#pragma once

extern "C" {
void dgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k,
            const double* alpha, const double* a, const int* lda, const double* b, const int* ldb,
            const double* beta, double* c, const int* ldc);
void dtrsm_(const char* side, const char* uplo, const char* transa, const char* diag, const int* m,
            const int* n, const double* alpha, const double* a, const int* lda, double* b,
            const int* ldb);
}

namespace brq_solver::detail {

// C (m x n, ldc) = alpha * op(A) * op(B) + beta * C, column-major.
inline void gemm(char ta, char tb, int m, int n, int k, double alpha, const double* a, int lda,
                 const double* b, int ldb, double beta, double* c, int ldc) {
  if (m <= 0 || n <= 0) return;
  dgemm_(&ta, &tb, &m, &n, &k, &alpha, a, &lda, b, &ldb, &beta, c, &ldc);
}

// B (m x n, ldb) = alpha * op(A)^-1 * B  (side 'L') or B * op(A)^-1 (side 'R'), A lower.
inline void trsm(char side, char trans, char diag, int m, int n, const double* a, int lda,
                 double* b, int ldb) {
  if (m <= 0 || n <= 0) return;
  const char uplo = 'L';
  const double one = 1.0;
  dtrsm_(&side, &uplo, &trans, &diag, &m, &n, &one, a, &lda, b, &ldb);
}

}  // namespace brq_solver::detail
