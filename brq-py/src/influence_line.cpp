// `InfluenceLine`: a sampled line of one effect along the load nodes, and its ordinate anywhere.
#include "brq_py/dynamics.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_analysis::InfluenceLine;

Ref x(const InfluenceLine& self) { return values::f64_list(self.x); }
Ref ordinates(const InfluenceLine& self) { return values::f64_list(self.values); }

Ref il_at(const InfluenceLine& self, double xq) { return values::f64(self.il_at(xq)); }
constexpr Method kIlAt{Sig{"il_at", f64("xq")}, &il_at,
                       "The ordinate at abscissa `xq`, linearly interpolated; 0 outside the line."};

ClassSpec influence_line_spec() {
  using L = InfluenceLine;
  return {.name = "InfluenceLine",
          .doc = "An influence line (`brasquel.InfluenceLine`): the effect of a unit force at each load\n"
                 "node, against the nodes' global X.",
          .methods = {reader<L, kIlAt>()},
          .getters = {property<L, x>("x", "Global X of each load node, in the order given."),
                      property<L, ordinates>("values", "The effect under a unit force at each load node.")}};
}

}  // namespace

ClassDef& influence_line_class() { return class_def<InfluenceLine, influence_line_spec>(); }

}  // namespace brasquel
