// `NonlinearResults`: the converged co-rotational state, read by node and by bar.
#include <string>

#include "brq_analysis/corot/corot_system.hpp"
#include "brq_py/nonlinear.hpp"
#include "node_lookup.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_analysis::corot::CorotResults;

// The converged state and the positions of its nodes and bars.
struct PyNonlinearResults {
  // The converged state; both lookups below give positions into its vectors.
  CorotResults value;
  // Built from the result's node-id list: position j selects the six values starting at 6*j in the
  // displacement and reaction vectors.
  brq_analysis::IdPositions nodes;
  // Built from the bar-force entries, so a position from it indexes `bar_forces` and not
  // `bar_deformations`.
  brq_analysis::IdPositions bars;
};

Ref node_disp(const PyNonlinearResults& self, std::int64_t node, const std::string& dof) {
  // `node_component` maps the dof word to an index from 0 to 5 and reads the value at 6 × node
  // position + that index; an unknown node raises "unknown node".
  return values::f64(node_component(self.value.displacements, self.nodes, node, dof));
}
constexpr Method kNodeDisp{Sig{"node_disp", i64("node"), str("dof")}, &node_disp,
                           "Displacement component (`\"dx\"`..`\"rz\"`) at a node; rotations are\n"
                           "total rotation-vector components."};

Ref reaction(const PyNonlinearResults& self, std::int64_t node, const std::string& dof) {
  // Reactions share the displacements' six-per-node layout and node index, so one lookup serves
  // both.
  return values::f64(node_component(self.value.reactions, self.nodes, node, dof));
}
constexpr Method kReaction{Sig{"reaction", i64("node"), str("dof")}, &reaction,
                           "Reaction component at a node (elsewhere the near-zero residual)."};

Ref bar_force_local(const PyNonlinearResults& self, std::int64_t bar) {
  // Bars are found through the index built from `bar_forces`; an id absent from it raises "unknown
  // bar".
  const std::optional<std::size_t> at = self.bars.find(bar);
  if (!at) throw TextError(brq_model::fmt("unknown bar {}", bar));
  return values::f64_list(self.value.bar_forces[*at].values);
}
constexpr Method kBarForceLocal{
    Sig{"bar_force_local", i64("bar")}, &bar_force_local,
    "The 12 local end forces of a bar in its co-rotated frame; index 6 is N, tension-positive."};

Ref bar_deformations(const PyNonlinearResults& self) {
  // Every stored deformation entry is listed in stored order, with no id lookup, so the output is
  // a list of (bar id, values) pairs.
  return values::list_of(self.value.bar_deformations, [](const brq_analysis::corot::BarDeformations& entry) {
    return values::tuple(values::i64(entry.bar), values::f64_list(entry.values));
  });
}
constexpr Method kBarDeformations{
    Sig{"bar_deformations"}, &bar_deformations,
    "`(bar_id, [ubar, s1x, s1y, s1z, s2x, s2y, s2z])` per bar, in model order."};

// Exposed as read-only properties instead of methods, through `property` in the spec below.
Ref iterations(const PyNonlinearResults& self) { return values::u64(self.value.iterations); }
Ref residual_trace(const PyNonlinearResults& self) { return values::f64_list(self.value.residual_trace); }

ClassSpec results_spec() {
  using C = PyNonlinearResults;
  return {.name = "NonlinearResults",
          .doc = "Converged co-rotational state (`brasquel.NonlinearResults`). Not superposable.",
          .methods = {reader<C, kNodeDisp>(), reader<C, kReaction>(), reader<C, kBarForceLocal>(),
                      reader<C, kBarDeformations>()},
          .getters = {property<C, iterations>("iterations", "Newton iterations over all substeps."),
                      property<C, residual_trace>(
                          "residual_trace", "Residual infinity norm after every Newton iteration, each\n"
                                            "substep's entry residual first.")}};
}

}  // namespace

ClassDef& nonlinear_results_class() { return class_def<PyNonlinearResults, results_spec>(); }

Ref make_nonlinear_results(CorotResults result) {
  // Keeps the first position of each id, so if a node id appears twice, its first position is the
  // one used.
  brq_analysis::IdPositions nodes = node_positions(result.node_ids);
  // Both indices are built before `result` is moved, while its lists are still readable here.
  brq_analysis::IdPositions bars = brq_analysis::IdPositions::of(result.bar_forces, [](const auto& e) { return e.bar; });
  return make_instance(nonlinear_results_class(), PyNonlinearResults{std::move(result), std::move(nodes), std::move(bars)});
}

}  // namespace brasquel
