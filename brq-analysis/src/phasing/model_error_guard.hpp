// Runs a model-layer step and reports its ModelError as the analysis error "model error: {}".
#pragma once

#include "brq_analysis/analysis_error.hpp"
#include "brq_model/model_error.hpp"

namespace brq_analysis::phasing {

template <typename F>
auto as_model_error(F&& f) {
  try {
    return f();
  } catch (const brq_model::ModelError& e) {
    throw AnalysisError(AnalysisError::Model(e));
  }
}

}  // namespace brq_analysis::phasing
