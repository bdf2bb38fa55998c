// Linear buckling of a frame about the axial forces of solved load cases.
#include <algorithm>
#include <cmath>
#include <string>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/dynamics/buckling.hpp"
#include "brq_analysis/dynamics/dense_kernels.hpp"
#include "brq_analysis/results/geometric_axial.hpp"
#include "brq_analysis/static/case_recovery.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_assembly/global_matrices.hpp"
#include "brq_model/number_text.hpp"
#include "buckling_common.hpp"
#include "dense_model.hpp"
#include "static/assembly_step.hpp"

namespace brq_analysis::dynamics {
namespace {

// solve_frame passes this subject and the remedy below to refuse_cable_elements, so a model with
// cable elements is refused before anything is built.
constexpr const char* kCableSubject = "the linear buckling pencil (K, KG)";
constexpr const char* kCableRemedy =
    "a cable-aware geometric stiffness on a converged solve_cable_static state (docs/21 s.5.4 rule 11)";

// The pipeline with every case solved, and the dense K.
struct SolvedFrame {
  StaticPipeline pipe;
  std::vector<CaseResult> cases;
  // This is a dense copy of pipe.stiffness. buckling_modes_impl subtracts the constant-case KG
  // from it in place, and the pipeline's sparse K is left unchanged.
  DenseMatrix stiffness;
};

// The cable refusal comes first, then validation and the pipeline build. The order limit is
// checked before any case is solved or any n² buffer is made.
SolvedFrame solve_frame(const brq_model::Model& model) {
  refuse_cable_elements(model, kCableSubject, kCableRemedy);
  StaticPipeline pipe = StaticPipeline::build_prevalidated(model, validate_for_analysis(model));
  detail::check_dense_order(pipe.dofs.n_free, "buckling: dense eigenproblem of order {} exceeds the limit of {}");
  std::vector<CaseResult> cases = pipe.solve_cases(model, model.load_cases).cases;
  DenseMatrix k = detail::dense_from_csc(pipe.stiffness);
  return {std::move(pipe), std::move(cases), std::move(k)};
}

}  // namespace

namespace detail {

// Entry b is the mean axial force of bar_forces entry b, tension positive, and it is handed to
// geometric as the per-bar axial vector.
std::vector<double> axial_field(const CaseResult& c) {
  std::vector<double> n;
  n.reserve(c.bar_forces.size());
  for (std::size_t b = 0; b < c.bar_forces.size(); ++b) n.push_back(mean_axial_force(c.bar_forces.f_local(b)));
  return n;
}

DenseMatrix geometric(std::span<const brq_assembly::BarKinematics> bars, const brq_assembly::DofMap& dofs,
                      const std::vector<double>& axial, const brq_assembly::NodeRotations& rotations) {
  // assembly_step wraps the sparse assembly so that a failure surfaces as the AnalysisError the
  // header declares. The CSC result is then expanded to a dense matrix.
  return dense_from_csc(brq_analysis::detail::assembly_step(
      [&] { return brq_assembly::assemble_geometric(bars, dofs, axial, rotations); }));
}

DenseMatrix geometric(const StaticPipeline& pipe, const std::vector<double>& axial) {
  return geometric(pipe.bars, pipe.dofs, axial, pipe.rotations);
}

std::vector<BucklingMode> modes_above_cut(const GeneralizedEigen& eigen, const brq_assembly::DofMap& dofs,
                                          const brq_assembly::NodeRotations& rotations) {
  // Only eigenvalues above the relative cut are kept, which drops negative and round-off μ. For
  // example, μ = {2e-3, 1e-14, -5e-4} gives a cut of 2e-12, so only the first is kept, with λ =
  // 500.
  const double cut = multiplier_cut(eigen.values);
  std::vector<BucklingMode> modes;
  for (std::size_t j = 0; j < eigen.values.size(); ++j)
    if (eigen.values[j] > cut)
      modes.push_back({scatter_unit_crest(eigen.vectors[j], dofs, rotations), 1.0 / eigen.values[j], false});
  // A stable sort keeps modes with equal factors in their eigensolver order.
  std::stable_sort(modes.begin(), modes.end(),
                   [](const BucklingMode& a, const BucklingMode& b) { return a.factor < b.factor; });
  return modes;
}

// Entries are subtracted over the flat value arrays, so both matrices must hold the same order n.
void subtract(DenseMatrix& a, const DenseMatrix& b) {
  for (std::size_t e = 0; e < a.values.size(); ++e) a.values[e] -= b.values[e];
}

}  // namespace detail

std::vector<double> scatter_unit_crest(std::span<const double> x, const brq_assembly::DofMap& dofs,
                                       const brq_assembly::NodeRotations& rotations) {
  // The crest is searched over the full scattered vector, and the mode is divided by its signed
  // value, so that entry becomes exactly +1. For example, {0.2, -0.8, 0.5} has its crest at index
  // 1, c = -0.8, and the result is {-0.25, 1, -0.625}. An empty x keeps c = 1 so that nothing is
  // indexed.
  std::vector<double> full = scatter_full_displacements(dofs, rotations, x, {});
  const double c = x.empty() ? 1.0 : full[detail::crest_index(full)];
  for (double& v : full) v /= c;
  return full;
}

// This takes the values-only path, with no vectors and no scatter, and returns the ascending
// multipliers of the reference case.
std::vector<double> buckling_loads(const brq_model::Model& model, std::size_t ref_case) {
  const SolvedFrame frame = solve_frame(model);
  if (ref_case >= frame.cases.size())
    detail::refuse(brq_model::fmt("buckling: reference load case {} out of range", ref_case));
  const DenseMatrix kg = detail::geometric(frame.pipe, detail::axial_field(frame.cases[ref_case]));
  // K is the matrix factored by Cholesky, so it must be positive-definite. Solving KG φ = μ K φ is
  // the same as solving K φ = λ KG φ with λ = 1/μ.
  const std::optional<std::vector<double>> mus = generalized_eigenvalues_sym(kg, frame.stiffness);
  if (!mus) detail::refuse("buckling: stiffness matrix not positive-definite");
  const double cut = detail::multiplier_cut(*mus);
  std::vector<double> lambdas;
  for (double mu : *mus)
    if (mu > cut) lambdas.push_back(1.0 / mu);
  std::sort(lambdas.begin(), lambdas.end());
  return lambdas;
}

// With a constant case, K − KG(constant) replaces K, so the returned multipliers scale only the
// variable case's axial field.
std::vector<BucklingMode> buckling_modes_impl(const brq_model::Model& model, std::optional<std::size_t> cte_case,
                                              std::size_t var_case) {
  SolvedFrame frame = solve_frame(model);
  if (var_case >= frame.cases.size())
    detail::refuse(brq_model::fmt("buckling: {} load case {} out of range", "variable", var_case));
  const std::vector<double> n_var = detail::axial_field(frame.cases[var_case]);
  // When every axial force is zero, KG is zero, every μ is zero and the cut of 0 would keep
  // nothing. This case is refused with an explicit message instead.
  if (std::all_of(n_var.begin(), n_var.end(), [](double v) { return v == 0.0; }))
    detail::refuse(brq_model::fmt(
        "buckling: variable load case {} produces zero axial force in every bar — there is no geometric stiffness "
        "to amplify (NOTE: the legacy solver substitutes a uniform unit compression here; brasquel rejects by "
        "design — pass an explicit non-zero reference case)",
        var_case));
  if (cte_case) {
    if (*cte_case >= frame.cases.size())
      detail::refuse(brq_model::fmt("buckling: {} load case {} out of range", "constant", *cte_case));
    // The subtraction must come before the eigensolve. A loss of positive-definiteness then shows
    // up as the failed factorization reported below.
    detail::subtract(frame.stiffness, detail::geometric(frame.pipe, detail::axial_field(frame.cases[*cte_case])));
  }
  const DenseMatrix kg_var = detail::geometric(frame.pipe, n_var);
  const std::optional<GeneralizedEigen> eigen = generalized_eigen_sym(kg_var, frame.stiffness);
  // Whenever a constant case was given, the failure message names K − KG(constant) rather than K
  // alone.
  if (!eigen) {
    if (cte_case)
      detail::refuse(brq_model::fmt("buckling: K − KG(constant case {}) is not positive-definite — the structure "
                                    "is already unstable under the constant state alone",
                                    *cte_case));
    detail::refuse("buckling: stiffness matrix not positive-definite");
  }
  // The modes use the pipeline's DOF map and rotations, so their shapes are full-length vectors
  // over all DOFs.
  return detail::modes_above_cut(*eigen, frame.pipe.dofs, frame.pipe.rotations);
}

}  // namespace brq_analysis::dynamics
