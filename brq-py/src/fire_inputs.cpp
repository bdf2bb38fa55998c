// `RebarFiber` and `NewtonOptions`: a steel fibre of a heated section and the fire solve's options.
#include "brq_py/fire.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_fiber::steel_fire::SteelFireMaterial;
using brq_fire::NewtonOptions;

Ref rebar_fiber(double y, double z, double area, const Borrowed<SteelFireMaterial>& material, double temp_c) {
  return make_instance(rebar_fiber_class(), PyRebarFiber{y, z, area, *material, temp_c});
}
constexpr Method kRebarFiber{
    Sig{"rebar_fiber", f64("y"), f64("z"), f64("area"),
        instance<SteelFireMaterial, steel_fire_material_class>("material"), f64("temp_c")},
    &rebar_fiber, "A steel fibre at (y, z) in the bar's local section axes (m, m², degC); nothing is checked."};

ClassSpec rebar_spec() {
  return {.name = "RebarFiber",
          .doc = "A steel fibre of a heated section (`brasquel.RebarFiber`), with its own copy of the steel law."};
}

Ref options(std::uint64_t periode, std::uint64_t max_iterations, double tol_modulus, double tol_force,
            double recovery_xi, double eps_dead) {
  return make_instance(newton_options_class(),
                       NewtonOptions{periode, max_iterations, tol_modulus, tol_force, recovery_xi, eps_dead});
}
constexpr Method kOptions{
    Sig{"newton_options", u64("periode", 5), u64("max_iterations", 200), f64("tol_modulus", 1e-10),
        f64("tol_force", 1e-9), f64("recovery_xi", 0.5), f64("eps_dead", 1e-14)},
    &options, "Options of the fire solve; checked by fire_solve."};

Ref periode(const NewtonOptions& o) { return values::u64(o.periode); }
Ref max_iterations(const NewtonOptions& o) { return values::u64(o.max_iterations); }
Ref recovery_xi(const NewtonOptions& o) { return values::f64(o.recovery_xi); }

ClassSpec options_spec() {
  using O = NewtonOptions;
  return {.name = "NewtonOptions",
          .doc = "Options of the fire solve (`brasquel.NewtonOptions`).",
          .getters = {property<O, periode>("periode", "Every periode-th iteration uses secant moduli."),
                      property<O, max_iterations>("max_iterations", "Iteration cap."),
                      property<O, recovery_xi>("recovery_xi", "Relative abscissa where bar forces are read.")}};
}

}  // namespace

ClassDef& rebar_fiber_class() { return class_def<PyRebarFiber, rebar_spec>(); }
PyMethodDef* rebar_fiber_function() { return function_def<kRebarFiber>(); }
ClassDef& newton_options_class() { return class_def<NewtonOptions, options_spec>(); }
PyMethodDef* newton_options_function() { return function_def<kOptions>(); }

}  // namespace brasquel
