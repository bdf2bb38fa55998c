// `InfluenceLine`: a sampled line of one effect along the load nodes; its methods come in groups
// by subject.
#include <utility>

#include "brq_py/dynamics.hpp"
#include "brq_py/influence.hpp"
#include "influence_line_methods.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_analysis::InfluenceLine;

Ref x(const PyInfluenceLine& self) { return values::f64_list(self.x); }
Ref ordinates(const PyInfluenceLine& self) { return values::f64_list(self.values); }

ClassSpec influence_line_spec() {
  using L = PyInfluenceLine;
  return {.name = "InfluenceLine",
          .doc = "An influence line (`brasquel.InfluenceLine`): the effect of a unit force at each load\n"
                 "node, against the nodes' global X. Queries that read positions need the load nodes\n"
                 "listed along increasing global X.",
          .methods = join({influence_line_query_methods(), influence_line_road_methods(), influence_line_rail_methods()}),
          .getters = {property<L, x>("x", "Global X of each load node, in the order given."),
                      property<L, ordinates>("values", "The effect under a unit force at each load node.")}};
}

}  // namespace

ClassDef& influence_line_class() { return class_def<PyInfluenceLine, influence_line_spec>(); }

Ref influence_line_object(brq_analysis::InfluenceLine line) {
  return make_instance(influence_line_class(), PyInfluenceLine(std::move(line)));
}

}  // namespace brasquel
