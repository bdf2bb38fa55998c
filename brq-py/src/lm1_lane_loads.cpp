// EN 1991-2 LM1 lane loads from Python: per lane from the class factors or the caller's, on EN
// notional lanes with the residual area, and the lane-load conversions.
#include <array>
#include <vector>

#include "brq_analysis/traffic/lm1_loads.hpp"
#include "brq_py/convert.hpp"
#include "brq_py/patterns.hpp"
#include "brq_py/traffic.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace tr = brq_analysis::traffic;

tr::LaneLoad convert::lane_load(PyObject* object) {
  const std::vector<PyObject*> items = tuple_items(object, 2);
  const double udl = f64(items[0]);
  return tr::LaneLoad{axle_list(items[1]), {}, udl};
}

Ref values::lane_load(const tr::LaneLoad& load) { return tuple(f64(load.udl), axle_list(load.axles)); }

Ref values::lane_loads(const std::vector<tr::LaneLoad>& loads) {
  return list_of(loads, [](const tr::LaneLoad& load) { return lane_load(load); });
}

namespace {

Ref lm1_lane_loads(std::uint8_t traffic_class, const std::vector<double>& lane_widths, double chargeable_width) {
  return values::lane_loads(tr::lm1_lane_loads(eurocode_class(traffic_class), lane_widths, chargeable_width));
}
constexpr Method kLm1LaneLoads{
    Sig{"lm1_lane_loads", u8("class"), arg("lane_widths", convert::f64_list), f64("chargeable_width")},
    &lm1_lane_loads,
    "LM1 `(udl, axles)` per lane width of EN traffic `class` (kN/m, kN); classes 4 to 6 correct\n"
    "the UDL density by 3\u00b7n/`chargeable_width`."};

tr::EurocodeAlpha alphas(PyObject* object) {
  const std::array<double, 6> a = convert::f64_tuple<6>(object);
  return {a[0], a[1], a[2], a[3], a[4], a[5]};
}

Ref lm1_lane_loads_from_alphas(const tr::EurocodeAlpha& factors, const std::vector<double>& lane_widths,
                               double udl_density_correction) {
  return values::lane_loads(tr::lm1_lane_loads_from_alphas(factors, lane_widths, udl_density_correction));
}
constexpr Method kLm1LaneLoadsFromAlphas{
    Sig{"lm1_lane_loads_from_alphas", arg("alphas", alphas), arg("lane_widths", convert::f64_list),
        f64("udl_density_correction")},
    &lm1_lane_loads_from_alphas,
    "LM1 `(udl, axles)` per lane width from the caller's `alphas` = (\u03b1Q1, \u03b1Qi, \u03b1q1, \u03b1qi, \u03b1qr,\n"
    "\u03b2Q) and UDL density correction."};

Ref en_lm1_loads(double roulable_width, std::uint8_t traffic_class) {
  const tr::EurocodeClass en = eurocode_class(traffic_class);
  return make_instance(en_lm1_loads_class(), tr::en_lm1_loads(tr::EnNotionalLanes::divide(roulable_width), en));
}
constexpr Method kEnLm1Loads{Sig{"en_lm1_loads", f64("roulable_width"), u8("class")}, &en_lm1_loads,
                             "LM1 on the EN notional lanes of `roulable_width` and the residual area's UDL.\n"
                             "Returns `EnLm1Loads`."};

Ref lanes(const tr::EnLm1Loads& self) { return values::lane_loads(self.lanes); }
Ref residual(const tr::EnLm1Loads& self) { return values::lane_load(self.residual); }

ClassSpec en_lm1_loads_spec() {
  using L = tr::EnLm1Loads;
  return {.name = "EnLm1Loads",
          .doc = "LM1 on EN notional lanes (`brasquel.EnLm1Loads`); made by `en_lm1_loads`.",
          .getters = {property<L, lanes, Reads::Direct>("lanes", "`(udl, axles)` per notional lane, lane 1 first."),
                      property<L, residual, Reads::Direct>("residual", "`(udl, [])` of the residual area.")}};
}

}  // namespace

ClassDef& en_lm1_loads_class() { return class_def<tr::EnLm1Loads, en_lm1_loads_spec>(); }

PyMethodDef* lm1_lane_loads_function() { return function_def<kLm1LaneLoads>(); }
PyMethodDef* lm1_lane_loads_from_alphas_function() { return function_def<kLm1LaneLoadsFromAlphas>(); }
PyMethodDef* en_lm1_loads_function() { return function_def<kEnLm1Loads>(); }

}  // namespace brasquel
