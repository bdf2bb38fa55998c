// `CableEndForces`: a solved planar catenary and the forces, flexibility and stiffness derived
// from it.
#include "brq_cable/kernel.hpp"
#include "brq_py/cables.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_cable::kernel::CableEndForces;
using brq_cable::kernel::CableRegime;

Ref pair(double a, double b) { return values::tuple(values::f64(a), values::f64(b)); }

Ref h(const CableEndForces& self) { return values::f64(self.h); }
Ref v1(const CableEndForces& self) { return values::f64(self.v1); }
Ref v2(const CableEndForces& self) { return values::f64(self.v2()); }
Ref t1(const CableEndForces& self) { return values::f64(self.t1()); }
Ref t2(const CableEndForces& self) { return values::f64(self.t2()); }
Ref l0(const CableEndForces& self) { return values::f64(self.l0); }
Ref iters(const CableEndForces& self) { return values::u64(self.iters); }
Ref regime(const CableEndForces& self) {
  return values::text(self.regime == CableRegime::Exact ? "exact" : "linear_surrogate");
}
Ref taut_series(const CableEndForces& self) { return values::boolean(self.taut_series); }

Ref force_end1(const CableEndForces& self) { return pair(self.h, self.v1); }
constexpr Method kForceEnd1{Sig{"force_end1"}, &force_end1,
                            "`(H, v1)`: the force of the cable on anchor 1."};

Ref force_end2(const CableEndForces& self) { return pair(-self.h, -(self.v1 + self.w * self.l0)); }
constexpr Method kForceEnd2{Sig{"force_end2"}, &force_end2,
                            "`(-H, -(v1 + w l0))`: the force of the cable on anchor 2."};

Ref d_dl0(const CableEndForces& self) {
  const auto [dh, dv1] = self.d_dl0();
  return pair(dh, dv1);
}
constexpr Method kDDl0{Sig{"d_dl0"}, &d_dl0,
                       "`(dH/dL0, dV1/dL0)` at fixed anchors."};

Ref flexibility(const CableEndForces& self) {
  const auto p = brq_cable::kernel::projection(self.h, self.v1, self.l0, self.ea, self.w);
  return values::tuple(pair(p.f_hh, p.f_hv), pair(p.f_hv, p.f_vv));
}
constexpr Method kFlexibility{Sig{"flexibility"}, &flexibility,
                              "d(x, z)/d(H, V1) at the end of the cable."};

Ref stiffness(const CableEndForces& self) {
  const auto p = brq_cable::kernel::projection(self.h, self.v1, self.l0, self.ea, self.w);
  const double det = p.f_hh * p.f_vv - p.f_hv * p.f_hv;
  return values::tuple(pair(p.f_vv / det, -p.f_hv / det), pair(-p.f_hv / det, p.f_hh / det));
}
constexpr Method kStiffness{Sig{"stiffness"}, &stiffness, "The inverse of the flexibility."};

Ref position_at(const CableEndForces& self, double s) {
  const auto p = brq_cable::kernel::projection(self.h, self.v1, s, self.ea, self.w);
  return pair(p.lx, p.lz);
}
constexpr Method kPositionAt{Sig{"position_at", f64("s")}, &position_at,
                             "`(x, z)` of the point at unstrained coordinate s, from end 1."};

Ref stretched_length(const CableEndForces& self) { return values::f64(self.stretched_length()); }
constexpr Method kStretchedLength{Sig{"stretched_length"}, &stretched_length,
                                  "The stretched length of the cable."};

ClassSpec end_forces_spec() {
  using C = CableEndForces;
  return {.name = "CableEndForces",
          .doc = "A solved elastic catenary in its vertical plane (`brasquel.CableEndForces`).",
          .methods = {reader<C, kForceEnd1>(), reader<C, kForceEnd2>(), reader<C, kDDl0>(),
                      reader<C, kFlexibility>(), reader<C, kStiffness>(),
                      reader<C, kPositionAt>(), reader<C, kStretchedLength>()},
          .getters = {property<C, h>("h", "Horizontal tension."),
                      property<C, v1>("v1", "Vertical tension component at end 1."),
                      property<C, v2>("v2", "Vertical tension component at end 2."),
                      property<C, t1>("t1", "Tension at end 1."),
                      property<C, t2>("t2", "Tension at end 2."),
                      property<C, l0>("l0", "Unstrained length."),
                      property<C, iters>("iters", "Newton iterations used."),
                      property<C, regime>("regime", "\"exact\" or \"linear_surrogate\"."),
                      property<C, taut_series>("taut_series", "Taut-limit series used.")}};
}

}  // namespace

ClassDef& cable_end_forces_class() { return class_def<CableEndForces, end_forces_spec>(); }

}  // namespace brasquel
