// Validation, numbering and dense assembly for the modal analyses.
#include "dense_model.hpp"

#include <cmath>
#include <utility>

#include "brq_analysis/analysis_error.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_assembly/bar_kinematics.hpp"
#include "brq_assembly/global_matrices.hpp"
#include "brq_assembly/springs.hpp"
#include "brq_model/interrupt.hpp"
#include "brq_model/number_text.hpp"
#include "numbered_model.hpp"
#include "static/assembly_step.hpp"

namespace brq_analysis::dynamics::detail {
namespace {

// modal_road hands this remedy to the CableRegime refusal of prepare_dense_model.
constexpr const char* kCableRemedy =
    "linear/modal consumption of the Card-1 K_comb surrogate with a cable_regime stamp (docs/24 s.3.1; "
    "docs/21 s.5.4 rule 1 amendment)";

using brq_analysis::detail::assembly_step;

}  // namespace

// The buffer starts at zero, and each stored entry is added into place, so duplicates are summed.
// For example, two entries for row 3 in column j with values 1 and 2 give d(3, j) = 3.
DenseMatrix dense_from_csc(const brq_solver::CscMatrix& k) {
  DenseMatrix d;
  d.n = k.n;
  d.values.assign(k.n * k.n, 0.0);
  for (std::size_t j = 0; j < k.n; ++j)
    for (std::size_t p = k.colptr[j]; p < k.colptr[j + 1]; ++p) d(k.rowind[p], j) += k.values[p];
  return d;
}

// The text is wrapped as an unsupported assembly refusal inside an AnalysisError, and this always
// throws.
void refuse(std::string text) {
  throw AnalysisError(AnalysisError::Assembly(brq_assembly::AssemblyError::unsupported(std::move(text))));
}

DenseRoad modal_road(std::string_view cable_subject) {
  return {cable_subject, kCableRemedy, "modal: dense eigenproblem of order {} exceeds the limit of {}",
          "modal: stiffness matrix has a non-finite entry"};
}

void check_dense_order(std::size_t n, std::string_view pattern) {
  // An order equal to kMaxDenseEigenOrder is accepted; only larger orders are refused.
  if (n > kMaxDenseEigenOrder) refuse(brq_model::fmt(pattern, n, kMaxDenseEigenOrder));
}

DenseModel prepare_dense_model(const brq_model::Model& model, const DenseRoad& road) {
  // The cable refusal is made before numbering, so nothing is assembled for a model with cables.
  if (!model.cable_elements.empty())
    throw AnalysisError(AnalysisError::CableRegime{std::string(road.cable_subject), std::string(road.cable_remedy)});
  DenseModel out;
  NumberedModel numbered = number_model(model);
  out.index = std::move(numbered.index);
  out.dofs = std::move(numbered.dofs);
  // The order is checked right after numbering, before any dense n² buffer is allocated.
  check_dense_order(out.dofs.n_free, road.order_refusal);
  out.rotations = brq_assembly::node_rotations(model, out.index);
  const auto bars = assembly_step([&] { return brq_assembly::bar_kinematics(model, out.index, out.rotations); });
  const auto springs = assembly_step([&] { return brq_assembly::elastic_springs(model, out.index); });
  // Each dense matrix is a fresh n² buffer, a tenth of a second or more at a few thousand DOF:
  // Ctrl-C is looked for between them.
  brq_model::check_interrupt();
  out.stiffness = dense_from_csc(assembly_step([&] { return brq_assembly::assemble_stiffness(bars, out.dofs, springs); }));
  brq_model::check_interrupt();
  // A road with an empty nonfinite_stiffness text skips this scan, while modal_road always sets
  // one.
  if (!road.nonfinite_stiffness.empty())
    for (double v : out.stiffness.values)
      if (!std::isfinite(v)) refuse(std::string(road.nonfinite_stiffness));
  // The mass is assembled after the stiffness, with an interrupt check after each.
  out.mass = assembly_step([&] { return brq_assembly::assemble_mass(bars, out.dofs, out.rotations); });
  brq_model::check_interrupt();
  return out;
}

}  // namespace brq_analysis::dynamics::detail
