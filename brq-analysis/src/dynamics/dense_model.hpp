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

// In order: the cable refusal (naming `cable_subject`), validation, numbering, the order limit,
// stiffness (made dense and checked finite) and consistent mass. Throws AnalysisError.
DenseModel prepare_dense_model(const brq_model::Model& model, std::string_view cable_subject);

// Both stored triangles of a compressed-column matrix, duplicates summed.
DenseMatrix dense_from_csc(const brq_solver::CscMatrix& k);

// The analysis error that carries `text` as an unsupported assembly refusal.
[[noreturn]] void refuse(std::string text);

}  // namespace brq_analysis::dynamics::detail
