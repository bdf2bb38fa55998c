// `Model` methods that add catenary cable elements and promote bars to fibre elements.
#include <vector>

#include "brq_py/ambient_law.hpp"
#include "model_methods.hpp"

namespace brasquel::model_methods {

namespace {

// One fibre: an exact tuple (y, z, area, law index).
brq_fiber::Fiber fiber_of(PyObject* object) {
  const std::vector<PyObject*> items = convert::tuple_items(object, 4);
  return brq_fiber::Fiber{convert::f64(items[0]), convert::f64(items[1]), convert::f64(items[2]),
                          convert::u64(items[3])};
}

// Each law is read under shared access and copied.
brq_fiber::ambient::AmbientLaw law_of(PyObject* object) {
  return borrow_instance<PyAmbientLaw>(object, ambient_law_class())->law;
}

// Converts `bar`, `fibers` and `laws` (arguments 0..2) into a promotion with `rule` to be set.
brq_fiber::matnl::FiberBarSpec promotion_of(const Args& a) {
  brq_fiber::matnl::FiberBarSpec spec;
  spec.bar = a.i64(0);
  spec.fibers = a.with_note(1, [](PyObject* o) { return convert::list(o, fiber_of); });
  spec.laws = a.with_note(2, [](PyObject* o) { return convert::list(o, law_of); });
  return spec;
}

}  // namespace

const Signature kAddCableElement{
    "add_cable_element", {req("n1"), req("n2"), req("l0"), req("ea"), opt("w", "0.0")}};
const char* const kAddCableElementDoc =
    "Add a **catenary cable element** (E2; vocabulary per ADR-013) between node ids `n1`\n"
    "and `n2`; returns its id (own namespace, distinct from bars). `l0` = unstrained\n"
    "length, `ea` = axial rigidity, `w` = weight per unit unstrained length acting along\n"
    "global -Z. The weight is ELEMENT data (always active in\n"
    "[`solve_cable_static`](Self::solve_cable_static)), not a load-case entry. Cables are\n"
    "consumed only by the geometric-NL driver; every linear/iterative solve rejects them.";

Ref add_cable_element(ModelBox& self, const Args& a) {
  ExclusiveAccess access(self.flag);
  brq_model::CableElement cable;
  cable.n1 = a.i64(0);
  cable.n2 = a.i64(1);
  cable.l0 = a.f64(2);
  cable.ea = a.f64(3);
  cable.w = a.f64_or(4, 0.0);
  cable.id = self.value.next.cable_element;
  self.value.model.cable_elements.push_back(cable);
  ++self.value.next.cable_element;
  return checked(PyLong_FromLongLong(cable.id));
}

const Signature kAddFiberBar{"add_fiber_bar",
                             {req("bar"), req("fibers"), req("laws"), opt("points", "5")}};
const char* const kAddFiberBarDoc =
    "Promote a bar to an E8 **force-based fiber element** with Gauss-Lobatto distributed\n"
    "plasticity (`points` stations, 1..=7; ends included for `points >= 2` so frame-end\n"
    "moment peaks carry stations; `points >= 3` makes the elastic regime exactly the\n"
    "linear Timoshenko element). `fibers` are `(y, z, area, law_index)` tuples in the\n"
    "bar's LOCAL section axes; `laws` are `AmbientLaw` objects (EC2 parabola-rectangle /\n"
    "EC3 bilinear). Consumed by [`solve_material_nl`](Self::solve_material_nl).";

Ref add_fiber_bar(ModelBox& self, const Args& a) {
  ExclusiveAccess access(self.flag);
  brq_fiber::matnl::FiberBarSpec spec = promotion_of(a);
  spec.rule = brq_fiber::GaussLobatto{a.omitted(3) ? 5 : a.with_note(3, convert::u64)};
  self.value.fiber_bars.push_back(std::move(spec));
  return none();
}

const Signature kAddFiberHinge{
    "add_fiber_hinge",
    {req("bar"), req("fibers"), req("laws"), req("hinge_length"), opt("xi", "0.5")}};
const char* const kAddFiberHingeDoc =
    "Promote a bar to an E8 **concentrated plastic hinge** (the zero-length-hinge\n"
    "carrier): ONE fiber section at relative abscissa `xi` with hinge length\n"
    "`hinge_length` (hinge rotation = section curvature x `hinge_length`), rigid in\n"
    "bending elsewhere. Requires BOTH shear sections (`sy`, `sz`) on the bar's section \u2014\n"
    "the complementary bending mode is otherwise rigid and the solve rejects typed.";

Ref add_fiber_hinge(ModelBox& self, const Args& a) {
  ExclusiveAccess access(self.flag);
  brq_fiber::matnl::FiberBarSpec spec = promotion_of(a);
  brq_fiber::Concentrated rule;
  rule.hinge_length = a.f64(3);
  rule.xi = a.f64_or(4, 0.5);
  spec.rule = rule;
  self.value.fiber_bars.push_back(std::move(spec));
  return none();
}

}  // namespace brasquel::model_methods
