// Nonsymmetric eigen decomposition by the LAPACK of the linked OpenBLAS (balanced Hessenberg QR).
#include "wind/general_eigen.hpp"

#include <cmath>

#include "dynamics/lapack.hpp"

extern "C" {
void dgeev_(const char* jobvl, const char* jobvr, const int* n, double* a, const int* lda, double* wr, double* wi,
            double* vl, const int* ldvl, double* vr, const int* ldvr, double* work, const int* lwork, int* info,
            std::size_t jobvl_len, std::size_t jobvr_len);
}

namespace brq_analysis::wind::detail {

std::optional<GeneralEigen> general_eigen(const DenseMatrix& a, bool with_vectors) {
  const std::size_t order = a.rows;
  for (double v : a.values)
    if (!std::isfinite(v)) return std::nullopt;
  GeneralEigen out;
  if (order == 0) return out;
  dynamics::detail::pin_blas_threads();
  const int n = dynamics::detail::lapack_int(order);
  // The blocked back substitution of the vectors ends a product at the end of the workspace; every
  // array the kernels write carries their read slack.
  std::vector<double> m, wr(order), wi(order), vr;
  brq_solver::resize_with_read_slack(m, order * order);
  brq_solver::resize_with_read_slack(vr, with_vectors ? order * order : 1);
  for (std::size_t i = 0; i < order; ++i)
    for (std::size_t j = 0; j < order; ++j) m[j * order + i] = a(i, j);  // column-major
  const char* jobvr = with_vectors ? "V" : "N";
  const int ldv = with_vectors ? n : 1;
  int info = 0, lwork = -1;
  double work_size = 0.0, unused = 0.0;
  dgeev_("N", jobvr, &n, m.data(), &n, wr.data(), wi.data(), &unused, &ldv, vr.data(), &ldv, &work_size, &lwork,
         &info, 1, 1);
  if (info != 0) return std::nullopt;
  lwork = dynamics::detail::lapack_int(static_cast<std::size_t>(work_size));
  std::vector<double> work;
  brq_solver::resize_with_read_slack(work, static_cast<std::size_t>(lwork));
  dgeev_("N", jobvr, &n, m.data(), &n, wr.data(), wi.data(), &unused, &ldv, vr.data(), &ldv, work.data(), &lwork,
         &info, 1, 1);
  if (info != 0) return std::nullopt;
  out.values.reserve(order);
  for (std::size_t j = 0; j < order; ++j) out.values.emplace_back(wr[j], wi[j]);
  if (!with_vectors) return out;
  // A complex pair (j, j + 1) shares the columns: v_j = VR_j + i·VR_{j+1}, v_{j+1} its conjugate.
  out.vectors.assign(order, std::vector<std::complex<double>>(order));
  for (std::size_t j = 0; j < order; ++j) {
    const double* re = &vr[j * order];
    if (wi[j] == 0.0) {
      for (std::size_t i = 0; i < order; ++i) out.vectors[j][i] = re[i];
      continue;
    }
    const double* im = re + order;
    for (std::size_t i = 0; i < order; ++i) {
      out.vectors[j][i] = {re[i], im[i]};
      out.vectors[j + 1][i] = {re[i], -im[i]};
    }
    ++j;
  }
  return out;
}

}  // namespace brq_analysis::wind::detail
