// Model-free form-finding functions: stage 1 of UELM alone, and the unstrained length of a
// vertical elastic hanger.
#include <cmath>
#include <string>
#include <vector>

#include "brq_analysis/form_finding/form_finding_error.hpp"
#include "brq_analysis/form_finding/uelm.hpp"
#include "brq_py/cables.hpp"
#include "brq_py/engine_errors.hpp"
#include "brq_py/nonlinear.hpp"
#include "py_values.hpp"
#include "uelm_span.hpp"

namespace brasquel {

namespace {

namespace ff = brq_analysis::form_finding;

Ref uelm_stage1(double x_left, double z_left, double x_right, double z_right, std::vector<double>& hanger_x,
                std::vector<double>& hanger_load, std::uint64_t sag_node, double sag, double ea, double w) {
  const ff::UelmSpan span =
      uelm_span(x_left, z_left, x_right, z_right, std::move(hanger_x), std::move(hanger_load), sag_node, sag, ea, w);
  return engine_call<ff::FormFindingError>("UELM stage 1 failed: ", [&] {
    const ff::UelmStage1Result stage = ff::stage1_with(span, std::nullopt, kPythonCatenaryOptions);
    return values::tuple(values::f64(stage.h), values::f64_list(stage.node_z), values::f64_list(stage.segment_l0));
  });
}
constexpr Method kUelmStage1{
    Sig{"uelm_stage1", f64("x_left"), f64("z_left"), f64("x_right"), f64("z_right"),
        arg("hanger_x", convert::f64_list), arg("hanger_load", convert::f64_list), u64("sag_node"), f64("sag"),
        f64("ea"), f64("w")},
    &uelm_stage1,
    "Stage 1 of UELM alone: `(h, node_z, segment_l0)`, the horizontal force H = M_sag/sag, the\n"
    "funicular elevation of each hanger point and the hanger count + 1 segment unstrained lengths."};

[[noreturn]] void bad_hanger(const char* what) {
  throw TextError(ff::FormFindingError(ff::FormFindingError::UelmLayout{what}).what());
}

// lg = L0 + (t_bot·L0 + w·L0²/2)/EA solved for L0 > 0. With 1 + t_bot/EA <= 0 (a compressive
// bottom force at least EA) no positive root is physical: the hanger would have no length.
// The root is taken as 2·lg/(√(e² + 4·g·lg) + e): the textbook form (√(…) − e)/(2g) subtracts
// two nearly equal terms once the hanger is stiff, and loses every digit as EA grows. hypot and
// the halved sum keep the terms finite for any finite input.
Ref hanger_l0(double lg, double t_bot, double w, double ea) {
  if (!(std::isfinite(lg) && lg > 0.0)) bad_hanger("hanger geometric length must be finite and > 0");
  if (!(std::isfinite(ea) && ea > 0.0)) bad_hanger("hanger EA must be > 0");
  if (!std::isfinite(t_bot) || !(std::isfinite(w) && w >= 0.0)) bad_hanger("hanger tension/weight out of range");
  const double e = 1.0 + t_bot / ea;
  if (!(e > 0.0)) bad_hanger("hanger tension/weight out of range");
  if (w == 0.0) return values::f64(lg / e);
  const double g = w / (2.0 * ea);
  const double root = std::hypot(e, 2.0 * std::sqrt(g) * std::sqrt(lg));
  return values::f64(lg / (0.5 * root + 0.5 * e));
}
constexpr Method kHangerL0{Sig{"hanger_l0", f64("lg"), f64("t_bot"), f64("w"), f64("ea")}, &hanger_l0,
                           "Unstrained length L0 of a vertical elastic hanger of geometric length `lg`,\n"
                           "bottom tension `t_bot` and weight `w` per unit unstrained length:\n"
                           "lg = L0 + (t_bot*L0 + w*L0**2/2)/ea."};

}  // namespace

PyMethodDef* uelm_stage1_function() { return function_def<kUelmStage1>(); }
PyMethodDef* hanger_l0_function() { return function_def<kHangerL0>(); }

}  // namespace brasquel
