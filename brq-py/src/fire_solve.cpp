// `FireBar`, `fire_solve` and its results `FireResult` and `FireBarState`. The returned case's
// forces of a heated bar are taken about the bar's hot centroid, the axis the solve moves it to.
#include <optional>
#include <string>
#include <vector>

#include "brq_model/number_text.hpp"
#include "brq_model/words.hpp"
#include "brq_py/fire.hpp"
#include "brq_py/model.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_fire::NewtonOptions;
using brq_fire::newton::FireBarState;

Ref fire_bar(std::int64_t bar, const Borrowed<brq_fiber::mesh::FiberMesh>& mesh,
             const Borrowed<brq_fiber::material::FireMaterial>& material, std::vector<double> temps_c,
             std::optional<std::vector<PyRebarFiber>> rebar) {
  return make_instance(fire_bar_class(),
                       PyFireBar{bar, *mesh, *material, std::move(temps_c), rebar.value_or(std::vector<PyRebarFiber>{})});
}
std::vector<PyRebarFiber> rebar_list(PyObject* object) {
  return convert::list(object, copy_arg<PyRebarFiber, rebar_fiber_class>);
}
constexpr Method kFireBar{
    Sig{"fire_bar", i64("bar"), instance<brq_fiber::mesh::FiberMesh, fiber_mesh_class>("mesh"),
        instance<brq_fiber::material::FireMaterial, fire_material_class>("material"),
        arg("temps_c", convert::f64_list), opt_arg("rebar", rebar_list)},
    &fire_bar, "A heated bar: its mesh in the bar's local (y, z), concrete law, one temperature (degC) per\n"
               "fibre and its steel fibres; nothing is checked here."};

ClassSpec fire_bar_spec() {
  return {.name = "FireBar", .doc = "A heated bar of a fire solve (`brasquel.FireBar`), holding copies of its inputs."};
}

// A heated bar held for the call: the object and its shared access.
struct HeldBar {
  Ref object;
  Borrowed<PyFireBar> bar;
};
HeldBar held_bar(PyObject* object) {
  Ref owned = Ref::borrow(object);
  Borrowed<PyFireBar> bar = borrow_instance<PyFireBar>(object, fire_bar_class());
  return HeldBar{std::move(owned), std::move(bar)};
}
std::vector<HeldBar> held_bars(PyObject* object) { return convert::list(object, held_bar); }

Ref solve(const Borrowed<PyModel>& model, const std::vector<HeldBar>& held,
          const std::optional<NewtonOptions>& options) {
  std::vector<std::vector<brq_fire::newton::RebarFiber>> rebar(held.size());
  std::vector<brq_fire::newton::FireBar> bars;
  bars.reserve(held.size());
  for (std::size_t k = 0; k < held.size(); ++k) {
    const PyFireBar& b = *held[k].bar;
    rebar[k].reserve(b.rebar.size());
    for (const PyRebarFiber& r : b.rebar) rebar[k].push_back({r.y, r.z, r.area, r.material, r.temp_c});
    bars.push_back({b.bar, b.mesh, b.material, b.temps_c, rebar[k]});
  }
  brq_fire::newton::FireSolution s = brq_fire::newton::solve_fire(model->model, bars, options.value_or(NewtonOptions{}));
  std::vector<brq_analysis::CaseResult> cases;
  cases.push_back(std::move(s.case_result));
  brq_analysis::IdPositions states = brq_analysis::IdPositions::of(s.bars, [](const FireBarState& b) { return b.bar; });
  return make_instance(fire_result_class(),
                       PyFireResult{brq_analysis::StaticResults::from_snapshots(model->model, std::move(cases)),
                                    std::move(s.bars), s.iterations, std::move(states)});
}
constexpr Method kSolve{
    Sig{"fire_solve", instance<PyModel, model_class>("model"), arg("bars", held_bars),
        opt_arg("opts", copy_arg<NewtonOptions, newton_options_class>)},
    &solve,
    "Solves the model's single load case with its heated bars by the secant/tangent fibre iteration.\n"
    "Each heated bar's axis follows its hot centroid (yc, zc), so its forces in the result are taken\n"
    "about that axis. The frame section carries EI_yy and EI_zz only (EI_yz acts on the imposed\n"
    "curvatures and the fibre recovery); forces are read at `recovery_xi` alone, so subdivide heated\n"
    "bars whose forces vary along them. Concrete starts at 1.5 f_c,θ/ε_c1,θ: an all-20 °C fire solve\n"
    "is not the cold solve."};

template <bool Reaction>
Ref node_value(const PyFireResult& self, std::int64_t node, const std::string& dof_word) {
  const std::size_t dof = brq_model::dof_index(dof_word);
  const std::optional<double> value =
      Reaction ? self.results.reaction(0, node, dof) : self.results.node_disp(0, node, dof);
  if (!value) throw TextError(brq_model::fmt("no result for node {}", node));
  return values::f64(*value);
}
constexpr Method kNodeDisp{Sig{"node_disp", i64("node"), str("dof")}, &node_value<false>,
                           "Displacement component (\"dx\"..\"rz\") of a node."};
constexpr Method kReaction{Sig{"reaction", i64("node"), str("dof")}, &node_value<true>,
                           "Reaction component (\"dx\"..\"rz\") of a node."};

Ref bar_force_at(const PyFireResult& self, std::int64_t bar, const std::string& comp_word, double xi) {
  const std::size_t comp = brq_model::component_index(comp_word);
  if (self.results.cases.empty()) throw TextError("fire result has no case");
  const brq_analysis::FoundBar record = self.results.bar_record(0, bar);
  if (!record) throw TextError(brq_model::fmt("no bar {} in results", bar));
  return values::f64(record->force_at(comp, xi));
}
constexpr Method kBarForceAt{Sig{"bar_force_at", i64("bar"), str("comp"), f64("xi", 0.5)}, &bar_force_at,
                             "Internal force (\"N\"..\"Mz\", N tension-positive) at relative abscissa xi; a heated\n"
                             "bar's forces are taken about its hot centroid."};

Ref bar_state(const PyFireResult& self, std::int64_t bar) {
  const std::optional<std::size_t> at = self.states.find(bar);
  if (!at) throw TextError(brq_model::fmt("no fire bar {} in results", bar));
  return make_instance(fire_bar_state_class(), self.bars[*at]);
}
constexpr Method kBarState{Sig{"bar_state", i64("bar")}, &bar_state, "A copy of the converged state of a heated bar."};

Ref num_bars(const PyFireResult& self) { return values::u64(self.bars.size()); }
Ref iterations(const PyFireResult& self) { return values::u64(self.iterations); }

ClassSpec result_spec() {
  using R = PyFireResult;
  return {.name = "FireResult",
          .doc = "The outcome of a fire solve (`brasquel.FireResult`): the single case and the heated bars' states.",
          .methods = {reader<R, kNodeDisp>(), reader<R, kReaction>(), reader<R, kBarForceAt>(),
                      reader<R, kBarState>()},
          .getters = {property<R, num_bars>("num_bars", "Number of heated bars."),
                      property<R, iterations>("iterations", "Static solves made.")}};
}

template <double brq_fiber::section::CompositeSection::*Field>
Ref section_field(const FireBarState& s) {
  return values::f64(s.section.*Field);
}
template <double FireBarState::*Field>
Ref state_field(const FireBarState& s) {
  return values::f64(s.*Field);
}
Ref state_bar(const FireBarState& s) { return values::i64(s.bar); }

template <std::vector<double> FireBarState::*List>
Ref list_copy(const FireBarState& s) {
  return values::f64_list(s.*List);
}
constexpr Method kFiberStrain{Sig{"fiber_strain"}, &list_copy<&FireBarState::fiber_strain>,
                              "Total strain per concrete fibre, mesh order."};
constexpr Method kFiberStress{Sig{"fiber_stress"}, &list_copy<&FireBarState::fiber_stress>,
                              "Stress per concrete fibre, tension-positive."};
constexpr Method kFiberModulus{Sig{"fiber_modulus"}, &list_copy<&FireBarState::fiber_modulus>,
                               "Secant modulus per concrete fibre."};
constexpr Method kSteelStrain{Sig{"steel_strain"}, &list_copy<&FireBarState::steel_strain>,
                              "Total strain per steel fibre, rebar order."};
constexpr Method kSteelStress{Sig{"steel_stress"}, &list_copy<&FireBarState::steel_stress>,
                              "Stress per steel fibre, tension-positive."};
constexpr Method kSteelModulus{Sig{"steel_modulus"}, &list_copy<&FireBarState::steel_modulus>,
                               "Secant modulus per steel fibre."};

ClassSpec state_spec() {
  using S = FireBarState;
  using C = brq_fiber::section::CompositeSection;
  return {.name = "FireBarState",
          .doc = "The converged state of a heated bar (`brasquel.FireBarState`): its hot section, strain plane\n"
                 "eps_xx + theta_z (y - yc) + theta_y (z - zc), resultants and fibre states.",
          .methods = {reader<S, kFiberStrain>(), reader<S, kFiberStress>(), reader<S, kFiberModulus>(),
                      reader<S, kSteelStrain>(), reader<S, kSteelStress>(), reader<S, kSteelModulus>()},
          .getters = {property<S, state_bar>("bar", "Model bar id."),
                      property<S, section_field<&C::es>>("es", "Axial rigidity ES."),
                      property<S, section_field<&C::n_th>>("n_th", "Thermal axial force."),
                      property<S, section_field<&C::yc>>("yc", "Local y of the hot centroid."),
                      property<S, section_field<&C::zc>>("zc", "Local z of the hot centroid."),
                      property<S, section_field<&C::ei_zz>>("ei_zz", "Bending rigidity about local z."),
                      property<S, section_field<&C::ei_yz>>("ei_yz", "Product rigidity."),
                      property<S, section_field<&C::ei_yy>>("ei_yy", "Bending rigidity about local y."),
                      property<S, section_field<&C::m_th_z>>("m_th_z", "Thermal moment about local z."),
                      property<S, section_field<&C::m_th_y>>("m_th_y", "Thermal moment about local y."),
                      property<S, section_field<&C::beta>>("beta", "Principal-axis angle, radians."),
                      property<S, state_field<&S::eps_xx>>("eps_xx", "Total strain at the hot centroid."),
                      property<S, state_field<&S::theta_z>>("theta_z", "Strain gradient along local y."),
                      property<S, state_field<&S::theta_y>>("theta_y", "Strain gradient along local z."),
                      property<S, state_field<&S::n>>("n", "Σ σA."),
                      property<S, state_field<&S::mz>>("mz", "Σ σA (y - yc): minus the frame's Mz."),
                      property<S, state_field<&S::my>>("my", "Σ σA (z - zc): the frame's My.")}};
}

}  // namespace

ClassDef& fire_bar_class() { return class_def<PyFireBar, fire_bar_spec>(); }
PyMethodDef* fire_bar_function() { return function_def<kFireBar>(); }
ClassDef& fire_result_class() { return class_def<PyFireResult, result_spec>(); }
ClassDef& fire_bar_state_class() { return class_def<FireBarState, state_spec>(); }
PyMethodDef* fire_solve_function() { return function_def<kSolve>(); }

}  // namespace brasquel
