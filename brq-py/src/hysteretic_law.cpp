// `HystereticFiberLaw` (kinematic-hardening steel, no-tension concrete) and its fibre state
// `HereditaryFiberState`. Both hold immutable engine values; `update` returns a new state.
#include "brq_fiber/hereditary/hysteretic_law.hpp"

#include "brq_py/hysteretic.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

namespace hereditary = brq_fiber::hereditary;
using Law = hereditary::HystereticFiberLaw;
using State = hereditary::HereditaryFiberState;

Ref wrap_law(Law law) { return make_instance(hysteretic_fiber_law_class(), std::move(law)); }
Ref wrap_state(State state) { return make_instance(hereditary_fiber_state_class(), std::move(state)); }

Ref steel_kinematic(double e, double fy, double b) { return wrap_law(Law::steel_kinematic(e, fy, b)); }
constexpr Method kSteelKinematic{
    Sig{"steel_kinematic", f64("e"), f64("fy"), f64("b")}, &steel_kinematic,
    "Steel with linear kinematic hardening: modulus `e`, yield stress `fy`, hardening ratio\n"
    "`b` = E_t/E in [0, 1)."};

Ref concrete_no_tension(double fcd, double eps_c2, double eps_cu2, double n, double e_unl) {
  return wrap_law(Law::concrete_no_tension(fcd, eps_c2, eps_cu2, n, e_unl));
}
constexpr Method kConcreteNoTension{
    Sig{"concrete_no_tension", f64("fcd"), f64("eps_c2"), f64("eps_cu2"), f64("n"), f64("e_unl")},
    &concrete_no_tension,
    "Concrete without tension: parabola-rectangle envelope (`fcd`, `eps_c2`, `eps_cu2` as positive\n"
    "magnitudes, exponent `n`), unloading and reloading along the modulus `e_unl`."};

Ref ec2_concrete_no_tension(double fck, double fcd, double e_unl) {
  return wrap_law(Law::ec2_concrete_no_tension(fck, fcd, e_unl));
}
constexpr Method kEc2ConcreteNoTension{
    Sig{"ec2_concrete_no_tension", f64("fck"), f64("fcd"), f64("e_unl")}, &ec2_concrete_no_tension,
    "No-tension concrete with the envelope strains and exponent of EN 1992-1-1 Table 3.1 for `fck`\n"
    "(Pa)."};

Ref initial_state(const Law& self) { return wrap_state(hereditary::initial_state(self)); }
constexpr Method kInitialState{Sig{"initial_state"}, &initial_state,
                               "The virgin state: zero strain, stress and history."};

Ref tangent_sup(const Law& self) { return values::f64(hereditary::tangent_sup(self)); }
constexpr Method kTangentSup{Sig{"tangent_sup"}, &tangent_sup,
                             "Upper bound of the tangent: `e` for steel, the larger of the parabola's\n"
                             "initial slope and `e_unl` for concrete."};

// The given state stays as it is: a script may step from it again to branch the history.
Ref update(const Law& self, const Borrowed<State>& state, double eps) {
  hereditary::HystereticUpdate next = Law::update(self, *state, eps);
  return values::tuple(values::f64(next.sigma), values::f64(next.tangent), wrap_state(next.state));
}
constexpr Method kUpdate{
    Sig{"update", instance<State, hereditary_fiber_state_class>("state"), f64("eps")}, &update,
    "Steps from `state` to the total strain `eps`: returns `(sigma, tangent, new_state)`; `state`\n"
    "itself is not changed."};

ClassSpec law_spec() {
  return {.name = "HystereticFiberLaw",
          .doc = "A path-dependent uniaxial fibre law (`brasquel.HystereticFiberLaw`): kinematic-hardening\n"
                 "steel or no-tension concrete with crack reopening.",
          .methods = {static_method<kSteelKinematic>(), static_method<kConcreteNoTension>(),
                      static_method<kEc2ConcreteNoTension>(), reader<Law, kInitialState>(),
                      reader<Law, kTangentSup>(), reader<Law, kUpdate>()}};
}

Ref eps(const State& s) { return values::f64(s.eps); }
Ref sigma(const State& s) { return values::f64(s.sigma); }
Ref tangent(const State& s) { return values::f64(s.tangent); }
Ref plastic_strain(const State& s) { return values::f64(s.plastic_strain); }

ClassSpec state_spec() {
  return {.name = "HereditaryFiberState",
          .doc = "The state of one hysteretic fibre after a step (`brasquel.HereditaryFiberState`).",
          .getters = {property<State, eps>("eps", "Total strain of the last step."),
                      property<State, sigma>("sigma", "Stress of the last step."),
                      property<State, tangent>("tangent", "Tangent modulus of the last step."),
                      property<State, plastic_strain>(
                          "plastic_strain",
                          "Steel: the plastic strain; concrete: the strain where the unloading line\n"
                          "reaches zero stress (crack-closing strain).")}};
}

}  // namespace

ClassDef& hysteretic_fiber_law_class() { return class_def<Law, law_spec>(); }
ClassDef& hereditary_fiber_state_class() { return class_def<State, state_spec>(); }

}  // namespace brasquel
