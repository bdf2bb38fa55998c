// Shared by the buckling analyses: the axial field of a solved case, the dense geometric
// stiffness, the cut that separates multipliers from round-off in a pencil's spectrum, and the
// crest that scales a mode.
#pragma once

#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "brq_analysis/dynamics/buckling.hpp"
#include "brq_analysis/dynamics/dense_kernels.hpp"
#include "brq_analysis/results/case_result.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_assembly/bar_kinematics.hpp"
#include "brq_assembly/dof_map.hpp"
#include "brq_assembly/node_rotations.hpp"

namespace brq_analysis::dynamics::detail {

// Tension-positive axial force of every bar, the mean of its two ends.
std::vector<double> axial_field(const CaseResult& c);

// The dense geometric stiffness of tension-positive bar forces (compression gives a positive
// block). Throws AnalysisError (assembly).
DenseMatrix geometric(std::span<const brq_assembly::BarKinematics> bars, const brq_assembly::DofMap& dofs,
                      const std::vector<double>& axial, const brq_assembly::NodeRotations& rotations);
DenseMatrix geometric(const StaticPipeline& pipe, const std::vector<double>& axial);

// A mode per eigenpair μ of (K_G, K) above the cut: λ = 1/μ, unit-crest shape, by ascending λ.
std::vector<BucklingMode> modes_above_cut(const GeneralizedEigen& eigen, const brq_assembly::DofMap& dofs,
                                          const brq_assembly::NodeRotations& rotations);

// a −= b entry by entry (same order).
void subtract(DenseMatrix& a, const DenseMatrix& b);

// Eigenvalues μ of (K_G, K) above this bound give multipliers λ = 1/μ. Relative to the largest
// |μ|, so that neither the units nor the size of the reference load decide; 0 for a spectrum of
// exact zeros, which then keeps nothing.
inline double multiplier_cut(std::span<const double> mus) {
  double largest = 0.0;
  for (double mu : mus) largest = std::fmax(largest, std::fabs(mu));
  return 1e-9 * largest;
}

// First index of the largest |x_i|: a later entry replaces it only when strictly larger.
inline std::size_t crest_index(std::span<const double> x) {
  std::size_t crest = 0;
  for (std::size_t i = 1; i < x.size(); ++i)
    if (std::fabs(x[i]) > std::fabs(x[crest])) crest = i;
  return crest;
}

}  // namespace brq_analysis::dynamics::detail
