// The analyses of `Model` about a saved tangent: buckling of an added load pattern, modal analysis
// and frequencies, a frame influence line, and the cable-aware displacement influence line and
// load increment. Each converts its arguments, makes one engine call and wraps the answer.
#include <string>
#include <vector>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/dynamics/on_state.hpp"
#include "brq_analysis/suspension/suspension_error.hpp"
#include "brq_analysis/suspension/tangent_products.hpp"
#include "brq_model/number_text.hpp"
#include "brq_py/dynamics.hpp"
#include "brq_py/engine_errors.hpp"
#include "brq_py/influence.hpp"
#include "brq_py/staging.hpp"
#include "brq_py/tangent.hpp"
#include "model_methods.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

namespace dyn = brq_analysis::dynamics;
namespace sus = brq_analysis::suspension;
using brq_analysis::AnalysisError;
using brq_analysis::tangent::TangentState;
using Tangent = Borrowed<TangentState>;

constexpr auto tangent_param = instance<TangentState, tangent_state_class>;

// The pattern's loads are one extra load case scaled by the multipliers.
std::vector<dyn::BucklingMode> on_state_modes(const PyModel& self, const Tangent& tangent,
                                              const Borrowed<PyPhaseLoads>& add_loads) {
  return dyn::buckling_on_state(self.model, *tangent, add_loads->loads);
}

Ref buckling_on_state(const PyModel& self, const Tangent& tangent, const Borrowed<PyPhaseLoads>& add_loads) {
  const std::vector<dyn::BucklingMode> modes = engine_call<AnalysisError>(
      "on-state buckling failed: ", [&] { return on_state_modes(self, tangent, add_loads); });
  return values::list_of(modes, [](const dyn::BucklingMode& mode) { return values::f64(mode.factor); });
}
constexpr Method kBucklingOnState{
    Sig{"buckling_on_state", tangent_param("tangent"), instance<PyPhaseLoads, phase_loads_class>("add_loads")},
    &buckling_on_state,
    "Critical multipliers, ascending, of the additional load pattern `add_loads` on top of the\n"
    "axial state locked in the saved tangent."};

Ref buckling_modes_on_state(const PyModel& self, const Tangent& tangent, const Borrowed<PyPhaseLoads>& add_loads) {
  std::vector<dyn::BucklingMode> modes;
  try {
    modes = on_state_modes(self, tangent, add_loads);
  } catch (const AnalysisError& error) {
    throw TextError(error.what());
  }
  return values::list_of(modes, [](const dyn::BucklingMode& mode) {
    return make_instance(buckling_mode_class(), mode);
  });
}
constexpr Method kBucklingModesOnState{
    Sig{"buckling_modes_on_state", tangent_param("tangent"),
        instance<PyPhaseLoads, phase_loads_class>("add_loads")},
    &buckling_modes_on_state,
    "`buckling_on_state` with the mode shapes: one `BucklingMode` per multiplier, same order."};

Ref modal_analysis_on_state(const PyModel& self, const Tangent& tangent, const std::vector<dyn::NodalMass>& masses) {
  return make_instance(modal_result_class(), engine_call<AnalysisError>("on-state modal analysis failed: ", [&] {
                         return dyn::modal_analysis_on_state(self.model, *tangent, masses);
                       }));
}
constexpr Method kModalAnalysisOnState{
    Sig{"modal_analysis_on_state", tangent_param("tangent"), list_or_empty("nodal_masses", nodal_mass_list, "[]")},
    &modal_analysis_on_state,
    "Modes about the saved state: the stiffness softened or stiffened by its locked-in axial\n"
    "forces, the consistent mass plus `(node, [mx, my, mz, Ix, Iy, Iz])` nodal masses. Returns\n"
    "`ModalResult`."};

Ref modal_frequencies_on_state(const PyModel& self, const Tangent& tangent) {
  return values::f64_list(engine_call<AnalysisError>("on-state modal analysis failed: ", [&] {
    return dyn::modal_frequencies_on_state(self.model, *tangent);
  }));
}
constexpr Method kModalFrequenciesOnState{
    Sig{"modal_frequencies_on_state", tangent_param("tangent")}, &modal_frequencies_on_state,
    "Circular frequencies (rad/s, ascending) about the saved state, consistent mass only."};

Ref influence_line_about(const PyModel& self, const Tangent& tangent, const std::string& kind,
                         const std::vector<std::uint64_t>& load_nodes, std::uint64_t load_comp,
                         std::optional<std::int64_t> node, std::uint64_t comp, std::optional<std::int64_t> bar,
                         double xi, const std::string& force_comp) {
  const brq_analysis::InfluenceEffect effect =
      effect_from_args("influence_line_about", kind, node, comp, bar, xi, force_comp);
  return influence_line_object(engine_call<AnalysisError>("staged influence line failed: ", [&] {
    return brq_analysis::tangent::influence_line_about(self.model, *tangent, effect, load_nodes, load_comp);
  }));
}
constexpr Method kInfluenceLineAbout{
    Sig{"influence_line_about", tangent_param("tangent"), str("kind"), arg("load_nodes", load_node_list),
        u64("load_comp", 2), opt_i64("node"), u64("comp", 2), opt_i64("bar"), f64("xi", 1.0),
        str("force_comp", "my")},
    &influence_line_about,
    "Influence line of a \"reaction\" or \"displacement\" (`node`, `comp`) or a \"bar_force\" (`bar`,\n"
    "`xi`, `force_comp`) on the structure the tangent was taken on, for a unit force in direction\n"
    "`load_comp` at each of `load_nodes`. Returns `InfluenceLine`."};

Ref cable_influence_about(const PyModel& self, const Tangent& tangent, std::int64_t node, std::uint64_t comp,
                          const std::vector<std::uint64_t>& load_nodes, std::uint64_t load_comp) {
  return influence_line_object(engine_call<sus::SuspensionError>("cable influence failed: ", [&] {
    return sus::cable_influence_about(self.model, *tangent, node, comp, load_nodes, load_comp);
  }));
}
constexpr Method kCableInfluenceAbout{
    Sig{"cable_influence_about", tangent_param("tangent"), i64("node"), u64("comp"),
        arg("load_nodes", load_node_list), u64("load_comp", 2)},
    &cable_influence_about,
    "Displacement influence line of `node` in translation `comp` about a converged cable state,\n"
    "for a unit force in translation `load_comp` at each of `load_nodes`. Returns `InfluenceLine`."};

Ref linearized_increment_about(const PyModel& self, const Tangent& tangent, std::uint64_t case_position) {
  const std::vector<brq_model::LoadCase>& cases = self.model.load_cases;
  if (case_position >= cases.size()) {
    throw TextError(brq_model::fmt("case index {} out of range ({} cases)", case_position, cases.size()));
  }
  return values::f64_list(engine_call<sus::SuspensionError>("linearized increment failed: ", [&] {
    return sus::linearized_increment_about(self.model, *tangent, cases[static_cast<std::size_t>(case_position)]);
  }));
}
constexpr Method kLinearizedIncrementAbout{
    Sig{"linearized_increment_about", tangent_param("tangent"), u64("case")}, &linearized_increment_about,
    "First-order displacement increment of the load case at position `case` about a converged\n"
    "cable state: six global values per node, in node order."};

}  // namespace

std::vector<PyMethodDef> model_on_state_methods() {
  return {reader<PyModel, kBucklingOnState>(), reader<PyModel, kBucklingModesOnState>(),
          reader<PyModel, kModalAnalysisOnState>(), reader<PyModel, kModalFrequenciesOnState>(),
          reader<PyModel, kInfluenceLineAbout>(), reader<PyModel, kCableInfluenceAbout>(),
          reader<PyModel, kLinearizedIncrementAbout>()};
}

}  // namespace brasquel
