// `Model` methods that add catenary cable elements and promote bars to fibre elements.
#include <vector>

#include "brq_py/fiber_args.hpp"
#include "model_methods.hpp"

namespace brasquel {

namespace {

Ref add_cable_element(PyModel& self, std::int64_t n1, std::int64_t n2, double l0, double ea,
                      double w) {
  const brq_model::CableElement cable{.n1 = n1, .n2 = n2, .l0 = l0, .ea = ea, .w = w};
  return checked(PyLong_FromLongLong(self.add_cable_element(cable)));
}
constexpr Method kAddCableElement{
    Sig{"add_cable_element", i64("n1"), i64("n2"), f64("l0"), f64("ea"), f64("w", 0.0)},
    &add_cable_element,
    "Add a **catenary cable element** (E2; vocabulary per ADR-013) between node ids `n1`\n"
    "and `n2`; returns its id (own namespace, distinct from bars). `l0` = unstrained\n"
    "length, `ea` = axial rigidity, `w` = weight per unit unstrained length acting along\n"
    "global -Z. The weight is ELEMENT data (always active in\n"
    "[`solve_cable_static`](Self::solve_cable_static)), not a load-case entry. Cables are\n"
    "consumed only by the geometric-NL driver; every linear/iterative solve rejects them."};

// The fibre section of a promotion; its rule is set by the caller.
brq_fiber::matnl::FiberBarSpec promotion(std::int64_t bar, std::vector<brq_fiber::Fiber> fibers,
                                         std::vector<brq_fiber::ambient::AmbientLaw> laws) {
  brq_fiber::matnl::FiberBarSpec spec;
  spec.bar = bar;
  spec.fibers = std::move(fibers);
  spec.laws = std::move(laws);
  return spec;
}

Ref add_fiber_bar(PyModel& self, std::int64_t bar, const std::vector<brq_fiber::Fiber>& fibers,
                  const std::vector<brq_fiber::ambient::AmbientLaw>& laws, std::uint64_t points) {
  brq_fiber::matnl::FiberBarSpec spec = promotion(bar, fibers, laws);
  spec.rule = brq_fiber::GaussLobatto{points};
  self.fiber_bars.push_back(std::move(spec));
  return none();
}
constexpr Method kAddFiberBar{
    Sig{"add_fiber_bar", i64("bar"), arg("fibers", fibers_of), arg("laws", laws_of),
        u64("points", 5)},
    &add_fiber_bar,
    "Promote a bar to an E8 **force-based fiber element** with Gauss-Lobatto distributed\n"
    "plasticity (`points` stations, 1..=7; ends included for `points >= 2` so frame-end\n"
    "moment peaks carry stations; `points >= 3` makes the elastic regime exactly the\n"
    "linear Timoshenko element). `fibers` are `(y, z, area, law_index)` tuples in the\n"
    "bar's LOCAL section axes; `laws` are `AmbientLaw` objects (EC2 parabola-rectangle /\n"
    "EC3 bilinear). Consumed by [`solve_material_nl`](Self::solve_material_nl)."};

Ref add_fiber_hinge(PyModel& self, std::int64_t bar, const std::vector<brq_fiber::Fiber>& fibers,
                    const std::vector<brq_fiber::ambient::AmbientLaw>& laws, double hinge_length, double xi) {
  brq_fiber::matnl::FiberBarSpec spec = promotion(bar, fibers, laws);
  brq_fiber::Concentrated rule;
  rule.hinge_length = hinge_length;
  rule.xi = xi;
  spec.rule = rule;
  self.fiber_bars.push_back(std::move(spec));
  return none();
}
constexpr Method kAddFiberHinge{
    Sig{"add_fiber_hinge", i64("bar"), arg("fibers", fibers_of), arg("laws", laws_of),
        f64("hinge_length"), f64("xi", 0.5)},
    &add_fiber_hinge,
    "Promote a bar to an E8 **concentrated plastic hinge** (the zero-length-hinge\n"
    "carrier): ONE fiber section at relative abscissa `xi` with hinge length\n"
    "`hinge_length` (hinge rotation = section curvature x `hinge_length`), rigid in\n"
    "bending elsewhere. Requires BOTH shear sections (`sy`, `sz`) on the bar's section \u2014\n"
    "the complementary bending mode is otherwise rigid and the solve rejects typed."};

}  // namespace

std::vector<PyMethodDef> model_element_methods() {
  return {builder<PyModel, kAddCableElement>(), builder<PyModel, kAddFiberBar>(),
          builder<PyModel, kAddFiberHinge>()};
}

}  // namespace brasquel
