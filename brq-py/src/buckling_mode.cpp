// `BucklingMode`: one critical multiplier and its unit-crest mode shape.
#include "brq_py/dynamics.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_analysis::dynamics::BucklingMode;

Ref factor(const BucklingMode& self) { return values::f64(self.factor); }
Ref shape(const BucklingMode& self) { return values::f64_list(self.shape); }
Ref warping_admitted(const BucklingMode& self) { return values::boolean(self.warping_admitted); }

ClassSpec buckling_mode_spec() {
  using B = BucklingMode;
  return {.name = "BucklingMode",
          .doc = "A linear-buckling mode (`brasquel.BucklingMode`): the critical multiplier `\u03bb` and its "
                 "full-DOF\nmode shape (blocked DOFs are 0; normalized to a unit crest).",
          .getters = {property<B, factor>("factor", "The critical load multiplier \u03bb."),
                      property<B, shape>("shape", "The full-DOF mode shape, six values per node."),
                      property<B, warping_admitted>("warping_admitted",
                                                    "Whether the warping DOF took part (false for frames).")}};
}

}  // namespace

ClassDef& buckling_mode_class() { return class_def<BucklingMode, buckling_mode_spec>(); }

}  // namespace brasquel
