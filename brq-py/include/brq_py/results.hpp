// The `Results` class: the Python face of one linear static result set. A `Results` object owns
// its `StaticResults` outright, keeps no link to the model it came from and never changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "brq_analysis/results/case_result.hpp"
#include "brq_analysis/results/static_results.hpp"
#include "brq_py/classes.hpp"

namespace brasquel {

struct PyResults {
  brq_analysis::StaticResults results;

  // The record of bar `bar` in case position `case_index`. Throws TextError (ValueError)
  // "case {} out of range" or "no bar {} in results".
  brq_analysis::BarForces bar_forces(std::size_t case_index, std::int64_t bar) const;
};

using ResultsBox = Box<PyResults>;

ClassDef& results_class();

// A new `Results` object around `results`.
Ref make_results(brq_analysis::StaticResults results);

// Methods of `Results` written in other files, in the class's table order after the point
// queries and combinations of results.cpp.
std::vector<PyMethodDef> results_table_methods();     // table
std::vector<PyMethodDef> results_contrg_methods();    // contrg_table
std::vector<PyMethodDef> results_envelope_methods();  // eval_node_envelope, eval_effort_envelope

}  // namespace brasquel
