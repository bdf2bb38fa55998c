// `SupportYieldCap`: the elastoplastic cap of one support reaction component.
#include "brq_analysis/nonlinear/uplift.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/words.hpp"
#include "brq_py/nonlinear.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_analysis::SupportYieldCap;

// Only the DOF word is checked here; the driver validates f_y and the support.
SupportYieldCap make_cap(std::int64_t node, const std::string& dof, double f_y) {
  return SupportYieldCap{node, brq_model::dof_index(dof), f_y};
}
constexpr Method kCapNew{Sig{"SupportYieldCap", i64("node"), str("dof"), f64("f_y")}, &make_cap};

Ref node(const SupportYieldCap& self) { return values::i64(self.node); }
Ref dof(const SupportYieldCap& self) { return values::u64(self.dof); }
Ref f_y(const SupportYieldCap& self) { return values::f64(self.f_y); }
Ref repr(const SupportYieldCap& self) {
  return values::text(brq_model::fmt("SupportYieldCap(node={}, dof={}, f_y={})", self.node, self.dof, self.f_y));
}

ClassSpec cap_spec() {
  using C = SupportYieldCap;
  return {.name = "SupportYieldCap",
          .doc = "Yield cap on a support reaction (`brasquel.SupportYieldCap`): the support DOF\n"
                 "(`\"dx\"`..`\"rz\"`) of `node` delivers at most +/-`f_y`; beyond it the support\n"
                 "yields and keeps the plastic offset.",
          .init = constructor<C, kCapNew>(),
          .getters = {property<C, node>("node", "Node id."), property<C, dof>("dof", "DOF index, 0 = dx .. 5 = rz."),
                      property<C, f_y>("f_y", "Yield force.")},
          .slots = {repr_slot<C, repr>()},
          .qualified = true};
}

}  // namespace

ClassDef& support_yield_cap_class() { return class_def<SupportYieldCap, cap_spec>(); }

}  // namespace brasquel
