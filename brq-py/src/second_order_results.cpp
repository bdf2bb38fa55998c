// `SecondOrderResults`: the P-Delta solution of one case and its iteration trace.
#include "brq_analysis/nonlinear/second_order.hpp"
#include "brq_py/nonlinear.hpp"
#include "brq_py/results.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_analysis::nonlinear::SecondOrderSolution;

// The Python object comes from make_results; per its doc it is a new Results copy, not a view on
// this solution.
Ref results(const SecondOrderSolution& self) { return make_results(self.results); }
constexpr Method kResults{Sig{"results"}, &results,
                          "A new `Results` holding a copy of the single non-superposable case."};

Ref trace(const SecondOrderSolution& self) {
  // One (rel_du, rel_res) tuple per stored trace entry, in the order the solver recorded them.
  return values::list_of(self.trace, [](const std::pair<double, double>& step) {
    return values::tuple(values::f64(step.first), values::f64(step.second));
  });
}
constexpr Method kTrace{Sig{"trace"}, &trace, "`(rel_du, rel_res)` of every iteration."};

Ref iterations(const SecondOrderSolution& self) { return values::u64(self.iterations); }

ClassSpec results_spec() {
  using C = SecondOrderSolution;
  return {.name = "SecondOrderResults",
          .doc = "Second-order (P-Delta) solution of one load case (`brasquel.SecondOrderResults`).",
          .methods = {reader<C, kResults>(), reader<C, kTrace>()},
          .getters = {property<C, iterations>("iterations", "Tangent iterations performed.")}};
}

}  // namespace

// The Python class wraps SecondOrderSolution itself, so readers and getters take it directly with
// no wrapper struct.
ClassDef& second_order_results_class() { return class_def<SecondOrderSolution, results_spec>(); }

}  // namespace brasquel
