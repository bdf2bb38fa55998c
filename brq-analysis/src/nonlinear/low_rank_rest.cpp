// Woodbury's identity on an LDLᵀ factor: (K_s + U·C·Uᵀ)⁻¹·b = y − Z·(I + C·Uᵀ·Z)⁻¹·C·Uᵀ·y with
// y = K_s⁻¹·b and Z = K_s⁻¹·U.
#include "brq_analysis/nonlinear/low_rank_rest.hpp"

#include <Eigen/Dense>
#include <cmath>

#include "brq_solver/sparse_ldlt.hpp"

namespace brq_analysis::nonlinear {

// Builds Z = K_s⁻¹·U, where U's columns are unit vectors at rest.equations, stored as k columns of
// length n. It then forms S = I + C·Uᵀ·Z, with C read row-major k×k and Uᵀ·Z taken as the rows of
// Z at the rest's equations. It stores S⁻¹ row-major.
void prepare(const brq_solver::LdltFactor& factor, std::size_t n, LowRankRest& rest) {
  const std::size_t k = rest.equations.size();
  // With no equations, Z and S⁻¹ stay empty and solves use the factor alone.
  if (k == 0) return;
  rest.z.assign(n * k, 0.0);
  for (std::size_t j = 0; j < k; ++j) rest.z[n * j + rest.equations[j]] = 1.0;
  brq_solver::SparseLdlt::solve_in_place(factor, {rest.z.data(), n, k});
  Eigen::MatrixXd s = Eigen::MatrixXd::Identity(static_cast<Eigen::Index>(k), static_cast<Eigen::Index>(k));
  for (std::size_t i = 0; i < k; ++i)
    for (std::size_t j = 0; j < k; ++j) {
      double v = 0.0;  // (C·Uᵀ·Z)_ij
      for (std::size_t m = 0; m < k; ++m) v += rest.c[k * i + m] * rest.z[n * j + rest.equations[m]];
      s(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j)) += v;
    }
  const Eigen::FullPivLU<Eigen::MatrixXd> lu(s);
  const Eigen::MatrixXd inverse = lu.inverse();
  // A singular or non-finite S empties the whole rest, so later solves fall back to the plain
  // factor.
  if (!lu.isInvertible() || !inverse.allFinite()) {
    rest = LowRankRest{};
    return;
  }
  rest.s_inverse.resize(k * k);
  for (std::size_t i = 0; i < k; ++i)
    for (std::size_t j = 0; j < k; ++j)
      rest.s_inverse[k * i + j] = inverse(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j));
}

// Computes y = K_s⁻¹·b in place, then t = C·Uᵀ·y, w = S⁻¹·t and x = y − Z·w. A rest emptied by
// prepare stops after the first step.
void solve_with_rest(const brq_solver::LdltFactor& factor, const LowRankRest& rest, std::span<double> x) {
  brq_solver::SparseLdlt::solve_in_place(factor, {x.data(), x.size(), 1});
  const std::size_t k = rest.equations.size();
  if (k == 0) return;
  const std::size_t n = x.size();
  std::vector<double> t(k, 0.0), w(k, 0.0);
  for (std::size_t i = 0; i < k; ++i)
    for (std::size_t m = 0; m < k; ++m) t[i] += rest.c[k * i + m] * x[rest.equations[m]];
  for (std::size_t i = 0; i < k; ++i)
    for (std::size_t m = 0; m < k; ++m) w[i] += rest.s_inverse[k * i + m] * t[m];
  for (std::size_t j = 0; j < k; ++j)
    for (std::size_t i = 0; i < n; ++i) x[i] -= rest.z[n * j + i] * w[j];
}

}  // namespace brq_analysis::nonlinear
