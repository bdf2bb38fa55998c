// The fixed structure of the P-Delta tangent K − KG, made once per analysis and, on several
// workers, while the linear start (factorisation of K, solve, axial forces) runs beside it.
#pragma once

#include <functional>
#include <optional>

#include "brq_analysis/nonlinear/fixed_pattern.hpp"
#include "brq_analysis/nonlinear/pattern_tools.hpp"
#include "brq_analysis/nonlinear/union_tangent.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_solver/csc_matrix.hpp"

namespace brq_analysis::nonlinear::detail {

struct TangentStructure {
  brq_solver::CscMatrix templ;                  // geometric_template of the pipeline's bars
  std::optional<UnionTangent> kt;               // K ∪ template
  std::optional<GeometricOnTemplate> kg_sums;   // KG summed on the template
  // The tangent's analysis laid out for its refactorisations, no factor yet. Empty when the
  // analysis failed: the first refactor_kt makes it again and reports the failure.
  FactorSlots factor;
};

// Runs `linear_start`, which fills the pipeline's factor and whatever `needed` reads, then makes
// the tangent structure when `needed()` holds, nullopt otherwise. On several workers the structure
// is made beside linear_start, which runs as a task; a failure of linear_start comes first, one of
// the structure only when it is needed. The structure reads the pipeline's bars, numbering and
// stiffness only.
std::optional<TangentStructure> start_with_tangent(StaticPipeline& pipe, const std::function<void()>& linear_start,
                                                   const std::function<bool()>& needed);

}  // namespace brq_analysis::nonlinear::detail
