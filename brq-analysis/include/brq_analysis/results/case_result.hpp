// One solved load case: displacements, reactions and one record per bar.
#pragma once

#include <cstdint>
#include <vector>

#include "brq_analysis/results/bar_records.hpp"

namespace brq_analysis {

struct CaseResult {
  std::vector<double> u_full;     // six per node, node order, global axes
  std::vector<double> reactions;  // six per node: force on the structure from supports and springs
  BarRecords bar_forces;          // one per bar, model bar order
  std::int64_t case_id = 0;       // the load case's id; -1 for a derived case
  bool non_superposable = false;  // true: must not be scaled or summed

  friend bool operator==(const CaseResult&, const CaseResult&) = default;
};

}  // namespace brq_analysis
