// `RuinLoad`: the certified ruin-load bracket, the oracle that fired and the state below it.
#include <string>
#include <variant>

#include "brq_analysis/nonlinear/ruin_load.hpp"
#include "brq_py/nonlinear.hpp"
#include "node_lookup.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_analysis::nonlinear::RuinLoadResult;
using brq_analysis::nonlinear::RuinOracle;
using brq_model::num_exp;

// The bracket and the positions of the nodes of its state.
struct PyRuinLoad {
  // The result is kept exactly as the analysis returned it. The node-position map, built once from
  // its node ids, lets every node_disp call look nodes up without rebuilding it.
  RuinLoadResult value;
  brq_analysis::IdPositions nodes;
};

// Renders whichever evidence alternative the variant holds, as a call-like string. Lambdas are
// written with num_exp at 12 and the residual at 3. std::visit needs an overload for every
// alternative, so adding a new kind of RuinOracle evidence stops this from compiling until Text
// handles it.
std::string oracle_text(const RuinOracle& oracle) {
  struct Text {
    std::string operator()(const RuinOracle::TangentIndefinite& o) const {
      return brq_model::fmt("tangent_indefinite(lambda={}, n_neg={})", num_exp(o.lambda, 12), o.n_neg);
    }
    std::string operator()(const RuinOracle::SingularTangent& o) const {
      return brq_model::fmt("singular_tangent(lambda={})", num_exp(o.lambda, 12));
    }
    std::string operator()(const RuinOracle::Diverged& o) const {
      return brq_model::fmt("diverged(lambda={}, iters={}, residual={})", num_exp(o.lambda, 12), o.iters,
                            num_exp(o.residual, 3));
    }
  };
  return std::visit(Text{}, oracle.evidence);
}

// Each getter copies one field of the stored result into a fresh Python value.
Ref oracle(const PyRuinLoad& self) { return values::text(oracle_text(self.value.oracle)); }
Ref lambda_lower(const PyRuinLoad& self) { return values::f64(self.value.lambda_lower); }
Ref lambda_upper(const PyRuinLoad& self) { return values::f64(self.value.lambda_upper); }
Ref probes(const PyRuinLoad& self) { return values::u64(self.value.probes); }

// Reads one component of the stored state through the saved node positions. node_component decides
// what happens for an unknown node or dof.
Ref node_disp(const PyRuinLoad& self, std::int64_t node, const std::string& dof) {
  return values::f64(node_component(self.value.state, self.nodes, node, dof));
}
constexpr Method kNodeDisp{Sig{"node_disp", i64("node"), str("dof")}, &node_disp,
                           "Displacement component at a node in the state at `lambda_lower`."};

ClassSpec ruin_spec() {
  using C = PyRuinLoad;
  return {.name = "RuinLoad",
          .doc = "Ruin-load bracket (`brasquel.RuinLoad`): the largest certified stable multiplier,\n"
                 "the smallest failing one and the evidence of the failure.",
          .methods = {reader<C, kNodeDisp>()},
          .getters = {property<C, lambda_lower>("lambda_lower", "Largest multiplier certified stable."),
                      property<C, lambda_upper>("lambda_upper", "Smallest multiplier where the oracle fired."),
                      property<C, probes>("probes", "Probe solves performed (growth and bisection)."),
                      property<C, oracle>("oracle", "The failure evidence at the upper bracket, as text.")}};
}

}  // namespace

ClassDef& ruin_load_class() { return class_def<PyRuinLoad, ruin_spec>(); }

Ref make_ruin_load(RuinLoadResult result) {
  // The positions are taken from result.node_ids before the next line moves result into the
  // instance. Swapping the two lines would read a moved-from result.
  brq_analysis::IdPositions nodes = node_positions(result.node_ids);
  return make_instance(ruin_load_class(), PyRuinLoad{std::move(result), std::move(nodes)});
}

}  // namespace brasquel
