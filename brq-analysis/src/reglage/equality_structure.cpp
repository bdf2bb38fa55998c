#include <algorithm>
#include <cmath>

#include "brq_analysis/form_finding/form_finding_error.hpp"
#include "brq_analysis/form_finding/jacobi_svd.hpp"
#include "brq_analysis/reglage/reglage.hpp"

namespace brq_analysis::reglage {

void check_equality_structure(const std::vector<EqualityRow>& rows, double svd_rank_tol) {
  const std::size_t count = rows.size();
  if (count < 2) return;
  std::vector<double> scale(count);
  form_finding::Columns columns(count);
  for (std::size_t i = 0; i < count; ++i) {
    double s = 0.0;
    for (double v : rows[i].row) s = std::max(s, std::abs(v));
    scale[i] = std::max(s, 1e-300);
    columns[i] = rows[i].row;
    for (double& v : columns[i]) v /= scale[i];
  }
  form_finding::Columns v(count, std::vector<double>(count, 0.0));
  std::vector<double> sigma;
  try {
    sigma = form_finding::jacobi_svd(columns, v);
  } catch (const form_finding::FormFindingError& e) {
    const auto* p = std::get_if<form_finding::FormFindingError::SvdNoConvergence>(&e.payload());
    if (p == nullptr) throw;
    throw ReglageError(ReglageError::SvdNoConvergence{p->sweeps});
  }
  const double sigma_max = *std::max_element(sigma.begin(), sigma.end());
  const std::size_t k = static_cast<std::size_t>(std::min_element(sigma.begin(), sigma.end()) - sigma.begin());
  if (sigma_max > 0.0 && sigma[k] / sigma_max >= svd_rank_tol) return;

  const std::vector<double>& u = v[k];
  double u_max = 0.0;
  for (double e : u) u_max = std::max(u_max, std::abs(e));
  ReglageError::Indices listed;
  double r = 0.0;
  double c = 1.0;
  for (std::size_t i = 0; i < count; ++i) {
    if (std::abs(u[i]) > 0.1 * u_max) listed.push_back(rows[i].target);
    r += u[i] * rows[i].value / scale[i];
    c = std::max(c, std::abs(rows[i].value / scale[i]));
  }
  if (std::abs(r) > 1e-8 * c) throw ReglageError(ReglageError::ContradictoryEqualities{std::move(listed)});
  throw ReglageError(ReglageError::DependentEqualities{std::move(listed)});
}

}  // namespace brq_analysis::reglage
