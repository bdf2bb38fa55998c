#include "brq_analysis/nonlinear/line_search.hpp"

#include <cmath>
#include <cstddef>
#include <vector>

#include "corot_drive.hpp"

namespace brq_analysis::nonlinear {

namespace {
double work(std::span<const double> a, std::span<const double> b) {
  double w = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) w += a[i] * b[i];
  return std::fabs(w);
}
}  // namespace

bool accept_trial(const FactorSlots& slots, std::span<const double> du, std::span<const double> r, double r_norm,
                  std::span<const double> r_t, double r_t_norm, double tol_t) {
  if (!std::isfinite(r_t_norm)) return false;
  if (r_t_norm < r_norm || r_t_norm <= tol_t) return true;
  const std::vector<double> correction = detail::solve_held(slots, {r_t.begin(), r_t.end()});
  return work(correction, r_t) < work(du, r);
}

}  // namespace brq_analysis::nonlinear
