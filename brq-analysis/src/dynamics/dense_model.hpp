// The preparation road shared by the dense dynamics analyses: validation, numbering, the dense
// stiffness and the consistent mass on the free DOFs.
#pragma once

#include <string>
#include <string_view>

#include "brq_analysis/dynamics/dense_kernels.hpp"
#include "brq_assembly/dof_map.hpp"
#include "brq_assembly/node_rotations.hpp"
#include "brq_model/model.hpp"
#include "brq_solver/csc_matrix.hpp"

namespace brq_analysis::dynamics::detail {

struct DenseModel {
  brq_model::Index index;
  brq_assembly::DofMap dofs;
  brq_assembly::NodeRotations rotations;
  DenseMatrix stiffness;
  DenseMatrix mass;
};

// The words of one dense analysis: its cable refusal, its order refusal (a pattern filled with the
// order and kMaxDenseEigenOrder) and, when not empty, its refusal of a non-finite stiffness.
struct DenseRoad {
  std::string_view cable_subject;
  std::string_view cable_remedy;
  std::string_view order_refusal;
  std::string_view nonfinite_stiffness;
};

// The words of the modal analyses.
DenseRoad modal_road(std::string_view cable_subject);
// The words of the direct time integration (time_integrate and the callers that stream its steps).
DenseRoad time_integration_road();

// In order: the cable refusal, validation, numbering, the order limit, stiffness (made dense and,
// where the road says so, checked finite) and consistent mass. Throws AnalysisError.
DenseModel prepare_dense_model(const brq_model::Model& model, const DenseRoad& road);

// The order refusal of `pattern` when n exceeds kMaxDenseEigenOrder.
void check_dense_order(std::size_t n, std::string_view pattern);

// Both stored triangles of a compressed-column matrix, duplicates summed.
DenseMatrix dense_from_csc(const brq_solver::CscMatrix& k);

// The analysis error that carries `text` as an unsupported assembly refusal.
[[noreturn]] void refuse(std::string text);

}  // namespace brq_analysis::dynamics::detail
