// `Model.solve_material_nl` and its `MaterialNlResults`: the fibre promotions of the model solved
// by the material-nonlinear engine, and the queries on the converged state.
#include <string>

#include "brq_analysis/results/id_positions.hpp"
#include "brq_fiber/matnl/material_nl.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/words.hpp"
#include "brq_py/engine_errors.hpp"
#include "brq_py/material_nl.hpp"
#include "model_methods.hpp"
#include "node_lookup.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_fiber::matnl::MaterialNlSolution;
using brq_analysis::IdPositions;

// The converged state and the positions of its nodes and of its fibre bars in each bar list.
struct PyMaterialNlResults {
  // The converged solution, held by value; the three position tables beside it are built from this
  // solution once, so each query looks an id up instead of scanning the lists.
  MaterialNlSolution value;
  IdPositions nodes;
  IdPositions basic_forces;
  IdPositions section_states;
};

// The position tables are built from `solution` before it is moved into the payload, because the
// braced initialiser below empties `solution`. Moving them in the other order would index an empty
// solution.
Ref make_material_nl_results(MaterialNlSolution solution) {
  // Each entry of the bar lists is an (id, data) pair, so taking `.first` makes IdPositions map a
  // bar id to its index in that list.
  const auto id_of = [](const auto& entry) { return entry.first; };
  IdPositions nodes = node_positions(solution.node_ids);
  IdPositions basic_forces = IdPositions::of(solution.basic_forces, id_of);
  IdPositions section_states = IdPositions::of(solution.section_states, id_of);
  return make_instance(material_nl_results_class(),
                       PyMaterialNlResults{std::move(solution), std::move(nodes), std::move(basic_forces),
                                           std::move(section_states)});
}

Ref solve_material_nl(const PyModel& self, std::uint64_t max_iterations, double tol_rel, double tol_abs,
                      std::uint64_t substeps, std::uint64_t max_backtracks) {
  // The inner section and element settings are fixed here and not exposed to Python; only the
  // outer Newton settings come from the call's arguments.
  brq_fiber::matnl::MaterialNlOptions options;
  options.section = {400, 1e-12, 30, 1e-3};
  options.element = {100, 1e-12, 40, 1e-3};
  // These five values are copied from the Python arguments unchanged; this binding checks none of
  // them.
  options.max_iterations = max_iterations;
  options.tol_rel = tol_rel;
  options.tol_abs = tol_abs;
  options.substeps = substeps;
  options.max_backtracks = max_backtracks;
  // `self` is const, so the solve reads the model and its fibre promotions without changing them.
  // A MaterialNlError from the engine is reported with the prefix given here.
  MaterialNlSolution solution = engine_call<brq_fiber::matnl::MaterialNlError>(
      "material-NL analysis failed: ",
      [&] { return brq_fiber::matnl::solve_material_nl(self.model, self.fiber_bars, options); });
  return make_material_nl_results(std::move(solution));
}
// The defaults here are the values Python sees when an argument is omitted: 60 iterations, a
// relative tolerance of 1e-10, no absolute tolerance, one substep and 40 backtracks.
constexpr Method kSolveMaterialNl{
    Sig{"solve_material_nl", u64("max_iterations", 60), f64("tol_rel", 1e-10), f64("tol_abs", 0.0),
        u64("substeps", 1), u64("max_backtracks", 40)},
    &solve_material_nl,
    "Material-nonlinear static solve of the single load case of nodal forces: bars promoted by\n"
    "`add_fiber_bar` / `add_fiber_hinge` are force-based fibre elements, every other bar stays linear.\n"
    "Small-displacement Newton with `substeps` load steps and a halving line search; rigid supports\n"
    "only. The out-of-balance force is measured as a force, a moment counting as the moment over the\n"
    "model's size: `tol_rel` is relative to the largest load or internal force so measured, `tol_abs`\n"
    "a force. A load beyond the collapse mechanism raises `ValueError`. Returns `MaterialNlResults`."};

// `Reaction` picks the list at compile time. Both lists are looked up through the same node
// positions, so both must be laid out in the order of `solution.node_ids`.
template <bool Reaction>
Ref node_value(const PyMaterialNlResults& self, std::int64_t node, const std::string& dof_word) {
  return values::f64(
      node_component(Reaction ? self.value.reactions : self.value.displacements, self.nodes, node, dof_word));
}
constexpr Method kNodeDisp{Sig{"node_disp", i64("node"), str("dof")}, &node_value<false>,
                           "Displacement component (`\"dx\"`..`\"rz\"`) at a node."};
constexpr Method kReaction{Sig{"reaction", i64("node"), str("dof")}, &node_value<true>,
                           "Reaction component (`\"dx\"`..`\"rz\"`) at a node: internal force minus load."};

// The entry of a fibre bar in one of the result's bar lists.
template <typename Entries>
const auto& fiber_bar_entry(const Entries& entries, const IdPositions& positions, std::int64_t bar) {
  // Only fibre bars have entries, so the id of a bar that stayed linear is not found and raises
  // "unknown fiber bar" just like an id that does not exist.
  const std::optional<std::size_t> at = positions.find(bar);
  if (!at) throw TextError(brq_model::fmt("unknown fiber bar {}", bar));
  // The reference points into the stored solution, which stays alive as long as `self`.
  return entries[*at].second;
}

Ref bar_basic_force(const PyMaterialNlResults& self, std::int64_t bar) {
  // Worked example of the doc's diagram: with Mz1 = 10 and Mz2 = 20, Mz(0) = -10, Mz(0.5) = 5 and
  // Mz(1) = 20.
  return values::f64_list(fiber_bar_entry(self.value.basic_forces, self.basic_forces, bar));
}
constexpr Method kBarBasicForce{
    Sig{"bar_basic_force", i64("bar")}, &bar_basic_force,
    "Basic forces `[N, T, Mz1, Mz2, My1, My2]` of a fibre bar; the moment diagram is\n"
    "`Mz(xi) = -Mz1*(1 - xi) + Mz2*xi`, likewise for My."};

Ref bar_section_states(const PyMaterialNlResults& self, std::int64_t bar) {
  // Each station becomes a nested tuple. The strain plane lists theta_y before theta_z, but the
  // resultants list mz before my.
  return values::list_of(fiber_bar_entry(self.value.section_states, self.section_states, bar), [](const brq_fiber::matnl::StationResult& st) {
    return values::tuple(values::f64(st.xi),
                         values::tuple(values::f64(st.plane.eps0), values::f64(st.plane.theta_y),
                                       values::f64(st.plane.theta_z)),
                         values::tuple(values::f64(st.s.n), values::f64(st.s.mz), values::f64(st.s.my)));
  });
}
constexpr Method kBarSectionStates{
    Sig{"bar_section_states", i64("bar")}, &bar_section_states,
    "Stations of a fibre bar in ascending `xi`: `(xi, (eps0, theta_y, theta_z), (n, mz_sigma, my_sigma))`,\n"
    "the strain plane and the fibre-integrated resultants of the section engine."};

Ref iterations(const PyMaterialNlResults& self) { return values::u64(self.value.iterations); }
Ref residual_trace(const PyMaterialNlResults& self) { return values::f64_list(self.value.residual_trace); }

// Four readers for the queries that take arguments, and two properties for the scalar and list
// that take none.
ClassSpec results_spec() {
  using C = PyMaterialNlResults;
  return {.name = "MaterialNlResults",
          .doc = "Converged state of a material-nonlinear solve (`brasquel.MaterialNlResults`).",
          .methods = {reader<C, kNodeDisp>(), reader<C, kReaction>(), reader<C, kBarBasicForce>(),
                      reader<C, kBarSectionStates>()},
          .getters = {property<C, iterations>("iterations", "Newton iterations over all substeps."),
                      property<C, residual_trace>(
                          "residual_trace",
                          "Out-of-balance norms (the largest force, a moment counting as the moment over the model's "
                          "size): each substep's entry residual, then one per iteration.")}};
}

}  // namespace

// `make_material_nl_results` wraps every solution in this class.
ClassDef& material_nl_results_class() { return class_def<PyMaterialNlResults, results_spec>(); }

// The single method this file adds to `Model`; `model_spec` joins it with the other method groups.
std::vector<PyMethodDef> model_material_nl_methods() { return {reader<PyModel, kSolveMaterialNl>()}; }

}  // namespace brasquel
