/*
 * Wraps model validation, pipeline building, factorisation and geometric-stiffness assembly so
 * that each of their failures leaves as a SecondOrderError. Model, analysis and assembly errors
 * are caught and rethrown through detail::fail as SecondOrderError::Analysis, while broken option
 * rules become BadOptions. prepare_assembled followed by factorise splits the work that
 * prepare_pipeline does in one call.
 */
#include "second_order_common.hpp"

#include <cmath>

#include "brq_assembly/assembly_error.hpp"
#include "brq_assembly/global_matrices.hpp"
#include "brq_model/model_error.hpp"
#include "brq_model/validate.hpp"

namespace brq_analysis::nonlinear {

namespace {
bool positive_finite(double v) { return std::isfinite(v) && v > 0.0; }
}  // namespace

// Only the first broken rule is thrown. positive_finite already rejects NaN, so the later !(< 1.0)
// test only has to catch values of 1 and above.
void validate_options(const SecondOrderOptions& o) {
  const char* rule = nullptr;
  if (o.max_iterations == 0) rule = "max_iterations must be >= 1";
  else if (!positive_finite(o.tol_rel_du)) rule = "tol_rel_du must be finite and > 0";
  else if (!positive_finite(o.tol_rel_res)) rule = "tol_rel_res must be finite and > 0";
  else if (!positive_finite(o.lambda_tol_rel) || !(o.lambda_tol_rel < 1.0))
    rule = "lambda_tol_rel must be finite, > 0 and < 1";
  else if (!positive_finite(o.lambda_max)) rule = "lambda_max must be finite and > 0";
  if (rule) throw SecondOrderError(SecondOrderError::BadOptions{rule});
}

namespace detail {

// Every helper here funnels into this call. It is declared [[noreturn]], which lets the wrappers
// below end inside a catch without a return.
void fail(AnalysisError error) { throw SecondOrderError(SecondOrderError::Analysis{std::move(error)}); }

void fail_solve(const brq_solver::SolveError& error) { fail(AnalysisError(AnalysisError::Solve(error))); }

void fail_non_finite(const char* what) {
  fail_solve(brq_solver::SolveError(brq_solver::SolveErrorKind::NonFiniteSolution, what));
}

// A single cable element is enough to refuse the model.
void refuse_cables(const brq_model::Model& model, const char* subject, const char* remedy) {
  if (!model.cable_elements.empty()) fail(AnalysisError(AnalysisError::CableRegime{subject, remedy}));
}

namespace {
// A ModelError is wrapped as AnalysisError::Model. Nothing follows the catch, because fail never
// returns.
brq_model::Index validated(const brq_model::Model& model) {
  try {
    return brq_model::validate(model);
  } catch (const brq_model::ModelError& e) {
    fail(AnalysisError(AnalysisError::Model(e)));
  }
}
}  // namespace

// Validation runs outside this try, so model errors keep their own wrapping. The AnalysisError is
// caught by non-const reference so it can be moved into fail.
StaticPipeline prepare_pipeline(const brq_model::Model& model) {
  brq_model::Index index = validated(model);
  try {
    return StaticPipeline::build_prevalidated(model, std::move(index));
  } catch (AnalysisError& e) {
    fail(std::move(e));
  }
}

StaticPipeline prepare_assembled(const brq_model::Model& model) {
  brq_model::Index index = validated(model);
  try {
    return StaticPipeline::assemble_prevalidated(model, std::move(index));
  } catch (AnalysisError& e) {
    fail(std::move(e));
  }
}

void factorise(StaticPipeline& pipe) {
  try {
    pipe.factorise();
  } catch (AnalysisError& e) {
    fail(std::move(e));
  }
}

// An assembly failure of KG becomes SecondOrderError::Analysis, wrapping AnalysisError::Assembly.
brq_solver::CscMatrix geometric(const StaticPipeline& pipe, std::span<const double> axial) {
  try {
    return brq_assembly::assemble_geometric(pipe.bars, pipe.dofs, axial, pipe.rotations);
  } catch (const brq_assembly::AssemblyError& e) {
    fail(AnalysisError(AnalysisError::Assembly(e)));
  }
}

void geometric_on_template(const StaticPipeline& pipe, const GeometricOnTemplate& sums,
                           std::span<const double> axial, brq_solver::CscMatrix& kg) {
  try {
    sums.assemble(pipe.bars, axial, pipe.rotations, kg);
  } catch (const brq_assembly::AssemblyError& e) {
    fail(AnalysisError(AnalysisError::Assembly(e)));
  }
}

// Construction errors of the fixed-pattern matrix are wrapped the same way as those of the
// geometric assembly.
FixedPatternMatrix fixed_pattern(std::size_t n, std::span<const brq_assembly::Triplet> list) {
  try {
    return FixedPatternMatrix(n, list);
  } catch (const brq_assembly::AssemblyError& e) {
    fail(AnalysisError(AnalysisError::Assembly(e)));
  }
}

}  // namespace detail
}  // namespace brq_analysis::nonlinear
