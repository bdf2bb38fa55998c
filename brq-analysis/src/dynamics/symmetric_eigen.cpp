// The standard symmetric eigen step: LAPACK dsyevd (in steps), or Eigen's solver as the reference.
#include "symmetric_eigen.hpp"

#include <Eigen/Eigenvalues>

#include "syevd_steps.hpp"

namespace brq_analysis::dynamics::detail {
namespace {

// values is sized to c.n first because the stepped dsyevd writes the eigenvalues through its
// pointer. Success means info 0. With vectors requested, c's storage is overwritten by the
// eigenvectors.
bool lapack_eigen(DenseMatrix& c, std::vector<double>& values, EigenOutput output) {
  values.assign(c.n, 0.0);
  return syevd_lower_in_steps(c.values.data(), c.n, values.data(), output == EigenOutput::ValuesAndVectors) == 0;
}

// Maps c's storage in place as an n×n column-major matrix. Eigen's self-adjoint solver reads only
// its lower triangle, and the eigenvectors are copied back into the same storage.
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

// Both methods face the same finiteness checks. c is checked only when vectors were asked for,
// because with ValuesOnly its contents are not a result.
bool symmetric_eigen(DenseMatrix& c, std::vector<double>& values, EigenOutput output,
                     SymmetricEigenMethod method) {
  const bool ok = method == SymmetricEigenMethod::Lapack ? lapack_eigen(c, values, output)
                                                         : eigen_reference(c, values, output);
  if (!ok || !all_finite(values)) return false;
  return output == EigenOutput::ValuesOnly || all_finite(c.values);
}

}  // namespace brq_analysis::dynamics::detail
