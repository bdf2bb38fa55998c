// `Model.solve`: the linear static analysis of every load case.
#include <string>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_py/engine_errors.hpp"
#include "brq_py/results.hpp"
#include "model_methods.hpp"

namespace brasquel {

namespace {

Ref solve(const PyModel& self) {
  // The Python-side registries (soil springs, plastic caps, fibre promotions) are not read: the
  // analysis is purely linear.
  return make_results(engine_call<brq_analysis::AnalysisError>(
      "analysis failed: ", [&] { return brq_analysis::solve_static(self.model); }));
}
constexpr Method kSolve{Sig{"solve"}, &solve,
                        "Run the linear-static analysis (factor once, solve all cases)."};

}  // namespace

std::vector<PyMethodDef> model_solve_methods() { return {reader<PyModel, kSolve>()}; }

}  // namespace brasquel
