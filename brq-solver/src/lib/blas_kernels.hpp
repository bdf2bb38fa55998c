// The Fortran BLAS and LAPACK kernels used by the supernodal factorisations (LP64 integers).
#pragma once

extern "C" {
void dgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k,
            const double* alpha, const double* a, const int* lda, const double* b, const int* ldb,
            const double* beta, double* c, const int* ldc);
void dtrsm_(const char* side, const char* uplo, const char* transa, const char* diag, const int* m,
            const int* n, const double* alpha, const double* a, const int* lda, double* b,
            const int* ldb);
void dsyrk_(const char* uplo, const char* trans, const int* n, const int* k, const double* alpha,
            const double* a, const int* lda, const double* beta, double* c, const int* ldc);
void dpotrf_(const char* uplo, const int* n, double* a, const int* lda, int* info);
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

// Lower triangle of C (n x n, ldc) = A A^T (A n x k, lda), C's former values dropped.
inline void syrk_lower(int n, int k, const double* a, int lda, double* c, int ldc) {
  if (n <= 0) return;
  const char uplo = 'L', trans = 'N';
  const double one = 1.0, zero = 0.0;
  dsyrk_(&uplo, &trans, &n, &k, &one, a, &lda, &zero, c, &ldc);
}

// LLᵀ of the lower triangle of A (n x n, lda) in place. Returns 0, or k when the k-th (1-based)
// pivot is not positive; NaN passes.
inline int potrf_lower(int n, double* a, int lda) {
  if (n <= 0) return 0;
  const char uplo = 'L';
  int info = 0;
  dpotrf_(&uplo, &n, a, &lda, &info);
  return info;
}

}  // namespace brq_solver::detail
