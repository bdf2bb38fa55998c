// Module functions of single cables: the planar catenary, tension control, the 3-D cable element
// and the equivalent-modulus chord stiffness.
#include <optional>

#include "brq_cable/control.hpp"
#include "brq_cable/element3.hpp"
#include "brq_cable/surrogate.hpp"
#include "brq_py/cables.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_cable::control::TensionTarget;

Ref end_forces(brq_cable::kernel::CableEndForces forces) {
  return make_instance(cable_end_forces_class(), std::move(forces));
}

Ref cable_catenary(double dx, double dz, double l0, double ea, double w) {
  return end_forces(brq_cable::kernel::solve_catenary(kPythonCatenaryOptions, dx, dz, l0, ea, w));
}
constexpr Method kCableCatenary{
    Sig{"cable_catenary", f64("dx"), f64("dz"), f64("l0"), f64("ea"), f64("w")},
    &cable_catenary,
    "End forces of an elastic catenary of unstrained length l0 over the chord (dx, dz)."};

TensionTarget one_target(std::optional<double> h, std::optional<double> t1,
                         std::optional<double> t2) {
  const int given = int{h.has_value()} + int{t1.has_value()} + int{t2.has_value()};
  if (given != 1) throw TextError("give exactly one tension target: h=, t1= or t2=");
  if (h) return {TensionTarget::Kind::Horizontal, *h};
  if (t1) return {TensionTarget::Kind::EndOne, *t1};
  return {TensionTarget::Kind::EndTwo, *t2};
}

Ref cable_tension_control(double dx, double dz, double ea, double w, std::optional<double> h,
                          std::optional<double> t1, std::optional<double> t2) {
  const TensionTarget target = one_target(h, t1, t2);
  auto [l0, forces] =
      brq_cable::control::solve_tension_control(target, kPythonCatenaryOptions, dx, dz, ea, w);
  return values::tuple(values::f64(l0), end_forces(std::move(forces)));
}
constexpr Method kCableTensionControl{
    Sig{"cable_tension_control", f64("dx"), f64("dz"), f64("ea"), f64("w"), opt_f64("h"),
        opt_f64("t1"), opt_f64("t2")},
    &cable_tension_control,
    "`(l0, CableEndForces)`: the unstrained length giving exactly one target tension."};

Ref solve_cable_element(const std::array<double, 3>& p1, const std::array<double, 3>& p2,
                        double l0, double ea, double w) {
  return make_instance(cable_element_forces_class(),
                       brq_cable::element3::solve_cable_element(
                           {p1[0], p1[1], p1[2]}, {p2[0], p2[1], p2[2]}, kPythonCatenaryOptions,
                           l0, ea, w));
}
constexpr Method kSolveCableElement{
    Sig{"solve_cable_element", arg("p1", convert::f64_tuple<3>), arg("p2", convert::f64_tuple<3>), f64("l0"), f64("ea"),
        f64("w")},
    &solve_cable_element, "A catenary cable element between two points in space."};

Ref cable_k_comb(double ea, double lc, double w, double h) {
  const auto k = brq_cable::surrogate::k_comb(ea, lc, w, h);
  return values::tuple(values::f64(k.k_comb), values::f64(k.chi), values::opt_text(k.note));
}
constexpr Method kCableKComb{
    Sig{"cable_k_comb", f64("ea"), f64("lc"), f64("w"), f64("h")}, &cable_k_comb,
    "`(k_comb, sag_parameter, note)`: the equivalent-modulus chord stiffness of a sagging cable."};

}  // namespace

PyMethodDef* cable_catenary_function() { return function_def<kCableCatenary>(); }
PyMethodDef* cable_tension_control_function() { return function_def<kCableTensionControl>(); }
PyMethodDef* solve_cable_element_function() { return function_def<kSolveCableElement>(); }
PyMethodDef* cable_k_comb_function() { return function_def<kCableKComb>(); }

}  // namespace brasquel
