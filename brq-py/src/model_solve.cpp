// `Model.solve`: the linear static analysis of every load case.
#include <string>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_py/results.hpp"
#include "model_methods.hpp"

namespace brasquel::model_methods {

const Signature kSolve{"solve", {}};
const char* const kSolveDoc = "Run the linear-static analysis (factor once, solve all cases).";

Ref solve(ModelBox& self, const Args& /*a*/) {
  SharedAccess access(self.flag);
  // The Python-side registries (soil springs, plastic caps, fibre promotions) are not read: the
  // analysis is purely linear.
  brq_analysis::StaticResults results;
  try {
    results = brq_analysis::solve_static(self.value.model);
  } catch (const brq_analysis::AnalysisError& error) {
    throw TextError(std::string("analysis failed: ") + error.what());
  }
  return make_results(std::move(results));
}

}  // namespace brasquel::model_methods
