// Runs a numbering or assembly step, turning its error into the analysis error's assembly kind.
#pragma once

#include "brq_analysis/analysis_error.hpp"
#include "brq_assembly/assembly_error.hpp"

namespace brq_analysis::detail {

template <typename Step>
auto assembly_step(Step&& step) -> decltype(step()) {
  try {
    return step();
  } catch (const brq_assembly::AssemblyError& e) {
    throw AnalysisError(AnalysisError::Assembly(e));
  }
}

}  // namespace brq_analysis::detail
