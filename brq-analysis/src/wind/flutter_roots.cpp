// The roots of the aeroelastic modal system: eigenvalues of its linear (companion) form.
#include "brq_analysis/wind/flutter.hpp"
#include "wind/general_eigen.hpp"

namespace brq_analysis::wind {

std::optional<std::vector<std::complex<double>>> flutter_roots(const DenseMatrix& k_hat, const DenseMatrix& c_hat,
                                                               std::size_t n) {
  DenseMatrix a = DenseMatrix::zeros(2 * n, 2 * n);  // [[0, I], [−K̂, −Ĉ]]
  for (std::size_t i = 0; i < n; ++i) {
    a(i, n + i) = 1.0;
    for (std::size_t j = 0; j < n; ++j) {
      a(n + i, j) = -k_hat(i, j);
      a(n + i, n + j) = -c_hat(i, j);
    }
  }
  std::optional<detail::GeneralEigen> eigen = detail::general_eigen(a, false);
  if (!eigen) return std::nullopt;
  return std::move(eigen->values);
}

}  // namespace brq_analysis::wind
