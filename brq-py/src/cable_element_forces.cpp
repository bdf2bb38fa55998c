// `CableElementForces`: a catenary cable solved between two points in space.
#include "brq_cable/element3.hpp"
#include "brq_py/cables.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_cable::element3::CableElementForces;

template <typename Matrix>
Ref rows(const Matrix& m) {
  return values::list_of(m, [](const auto& row) { return values::f64_list(row); });
}

Ref f1(const CableElementForces& self) { return values::f64_tuple(self.f1); }
Ref f2(const CableElementForces& self) { return values::f64_tuple(self.f2); }
Ref dxh(const CableElementForces& self) { return values::f64(self.dxh); }

Ref plane(const CableElementForces& self) {
  const auto& p = self.plane;
  return values::tuple(values::f64(p.h), values::f64(p.v1), values::f64(p.v2()),
                       values::f64(p.t1()), values::f64(p.t2()));
}
constexpr Method kPlane{Sig{"plane"}, &plane, "`(H, V1, V2, T1, T2)` in the cable's plane."};

Ref k_node(const CableElementForces& self) { return rows(self.k_node()); }
constexpr Method kKNode{Sig{"k_node"}, &k_node, "3x3 global tangent of one anchor."};

Ref k_pair(const CableElementForces& self) { return rows(self.k_pair()); }
constexpr Method kKPair{Sig{"k_pair"}, &k_pair,
                        "6x6 two-node global tangent `[[K, -K], [-K, K]]`."};

ClassSpec element_forces_spec() {
  using C = CableElementForces;
  return {.name = "CableElementForces",
          .doc = "A catenary cable element solved between two points (`brasquel.CableElementForces`).",
          .methods = {reader<C, kPlane>(), reader<C, kKNode>(), reader<C, kKPair>()},
          .getters = {property<C, f1>("f1", "Global force of the cable on anchor 1."),
                      property<C, f2>("f2", "Global force of the cable on anchor 2."),
                      property<C, dxh>("dxh", "Horizontal chord length.")}};
}

}  // namespace

ClassDef& cable_element_forces_class() {
  return class_def<CableElementForces, element_forces_spec>();
}

}  // namespace brasquel
