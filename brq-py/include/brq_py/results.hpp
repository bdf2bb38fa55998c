// The `Results` class: the Python face of one linear static result set. A `Results` object owns
// its `StaticResults` outright, keeps no link to the model it came from and never changes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "brq_analysis/results/case_result.hpp"
#include "brq_analysis/results/static_results.hpp"
#include "brq_py/classes.hpp"

namespace brasquel {

struct PyResults {
  brq_analysis::StaticResults results;

  // The record of bar `bar` in case position `case_index`. Throws TextError (ValueError)
  // "case {} out of range" or "no bar {} in results".
  static const brq_analysis::BarForces& bar_forces(const brq_analysis::StaticResults& results,
                                                   std::size_t case_index, std::int64_t bar);
};

using ResultsBox = Box<PyResults>;

ClassDef& results_class();

// A new `Results` object around `results`.
Ref make_results(brq_analysis::StaticResults results);

// Methods of `Results` written in other files join the class through this hook. Call it from a
// namespace-scope initialiser of that file, before the class object is first created:
//   const bool registered = add_results_method(
//       [] { return method<PyResults, table, kTable>("..."); });
// The class's table lists node_disp, reaction, combine, envelope, bar_force_at, bar_disp_at,
// generalized_stress_at, table, contrg_table, eval_node_envelope, eval_effort_envelope in that
// order, whichever file defines each; a method of another name follows them, by name.
bool add_results_method(PyMethodDef (*make)());

}  // namespace brasquel
