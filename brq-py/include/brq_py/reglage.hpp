// `ReglageResults`: the result of `Model.solve_reglage`, held by value.
#pragma once

#include "brq_analysis/reglage/reglage_records.hpp"
#include "brq_py/classes.hpp"

namespace brasquel {

ClassDef& reglage_results_class();  // holds a brq_analysis::reglage::ReglageResult

}  // namespace brasquel
