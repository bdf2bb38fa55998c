// The standard symmetric eigen step: LAPACK dsyevd, or Eigen's solver as the reference.
#include "symmetric_eigen.hpp"

#include <Eigen/Eigenvalues>

#include "brq_model/interrupt.hpp"
#include "lapack.hpp"

namespace brq_analysis::dynamics::detail {
namespace {

bool lapack_eigen(DenseMatrix& c, std::vector<double>& values, EigenOutput output) {
  pin_blas_threads();
  const int n = lapack_int(c.n);
  const char* jobz = output == EigenOutput::ValuesAndVectors ? "V" : "N";
  values.assign(c.n, 0.0);
  // Workspace query first: dsyevd reports the sizes it wants for this n and jobz.
  int info = 0;
  int lwork = -1, liwork = -1, iwork_size = 0;
  double work_size = 0.0;
  dsyevd_(jobz, "L", &n, c.values.data(), &n, values.data(), &work_size, &lwork, &iwork_size, &liwork,
          &info, 1, 1);
  if (info != 0) return false;
  lwork = lapack_int(static_cast<std::size_t>(work_size));
  liwork = iwork_size;
  std::vector<double> work(static_cast<std::size_t>(lwork));
  std::vector<int> iwork(static_cast<std::size_t>(liwork));
  // One library call that cannot be stopped (seconds at a few thousand DOF): Ctrl-C is looked for
  // on both sides of it.
  brq_model::check_interrupt();
  dsyevd_(jobz, "L", &n, c.values.data(), &n, values.data(), work.data(), &lwork, iwork.data(), &liwork,
          &info, 1, 1);
  brq_model::check_interrupt();
  return info == 0;
}

bool eigen_reference(DenseMatrix& c, std::vector<double>& values, EigenOutput output) {
  const auto n = static_cast<Eigen::Index>(c.n);
  Eigen::Map<Eigen::MatrixXd> m(c.values.data(), n, n);
  const bool vectors = output == EigenOutput::ValuesAndVectors;
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(
      m, vectors ? Eigen::ComputeEigenvectors : Eigen::EigenvaluesOnly);
  if (solver.info() != Eigen::Success) return false;
  values.assign(solver.eigenvalues().data(), solver.eigenvalues().data() + n);
  if (vectors) m = solver.eigenvectors();
  return true;
}

}  // namespace

bool symmetric_eigen(DenseMatrix& c, std::vector<double>& values, EigenOutput output,
                     SymmetricEigenMethod method) {
  const bool ok = method == SymmetricEigenMethod::Lapack ? lapack_eigen(c, values, output)
                                                         : eigen_reference(c, values, output);
  if (!ok || !all_finite(values)) return false;
  return output == EigenOutput::ValuesOnly || all_finite(c.values);
}

}  // namespace brq_analysis::dynamics::detail
