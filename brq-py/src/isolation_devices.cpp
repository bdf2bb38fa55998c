// The seismic isolation bearings from Python: the bilinear lead-rubber bearing with its
// equivalent-linear quantities and exact hysteresis, and the high-damping rubber bearing read from
// its strain table.
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "brq_analysis/seismic/isolation.hpp"
#include "brq_py/convert.hpp"
#include "brq_py/seismic.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

namespace si = brq_analysis::seismic_isolation;

double yield_displacement(const si::BilinearLrb& b) { return b.qd / (b.k1 - b.k2); }

void require_amplitude(double d, const char* rule) {
  if (!(std::isfinite(d) && d > 0.0)) throw si::IsolationError::required_parameter(rule);
}

constexpr const char* kKeffRule = "D (cyclic amplitude) for k_eff must be finite and > 0";

// Below yield the bearing is on its elastic branch: its secant is k1, not Qd/D + k2.
double lrb_k_eff(const si::BilinearLrb& b, double d) {
  require_amplitude(d, kKeffRule);
  return d <= yield_displacement(b) ? b.k1 : b.qd / d + b.k2;
}

double lrb_edc(const si::BilinearLrb& b, double d, const char* rule) {
  require_amplitude(d, rule);
  const double dy = yield_displacement(b);
  return d <= dy ? 0.0 : 4.0 * b.qd * (d - dy);
}

Ref make_lrb(double k1, double k2, double qd) { return make_instance(bilinear_lrb_class(), si::BilinearLrb::make(k1, k2, qd)); }
constexpr Method kBilinearLrb{Sig{"bilinear_lrb", f64("k1"), f64("k2"), f64("qd")}, &make_lrb,
                              "A bilinear lead-rubber bearing: elastic stiffness `k1`, post-yield `k2` (N/m),\n"
                              "characteristic strength `qd` (N)."};

Ref make_lrb_from_yield(double k2, double fy, double dy) {
  return make_instance(bilinear_lrb_class(), si::BilinearLrb::from_yield(k2, fy, dy));
}
constexpr Method kBilinearLrbFromYield{Sig{"bilinear_lrb_from_yield", f64("k2"), f64("fy"), f64("dy")},
                                       &make_lrb_from_yield,
                                       "A bilinear lead-rubber bearing from its yield point: k1 = `fy`/`dy`, Qd = `fy` -\n"
                                       "`k2`\u00b7`dy`."};

si::StrainRow strain_row(PyObject* object) {
  const std::array<double, 3> r = convert::f64_array<3>(object);
  return {r[0], r[1], r[2]};
}
std::vector<si::StrainRow> strain_table(PyObject* object) { return convert::list(object, strain_row); }

Ref make_hdr(double area, double tr, std::vector<si::StrainRow> table) {
  return make_instance(hdr_class(), si::Hdr::make(std::move(table), area, tr));
}
constexpr Method kHdrBearing{Sig{"hdr_bearing", f64("area"), f64("tr"), arg("table", strain_table)}, &make_hdr,
                             "A high-damping rubber bearing of bonded `area` (m\u00b2) and rubber thickness `tr` (m)\n"
                             "with its `(gamma, G, xi)` strain table."};

Ref full_nl_coupling_reject(const std::string& device) { throw si::IsolationError::full_nl_coupling(device); }
constexpr Method kFullNlCouplingReject{Sig{"isolation_full_nl_coupling_reject", str("device")},
                                       &full_nl_coupling_reject,
                                       "Always refused: a device's tangent is not coupled into the time integration."};

Ref lrb_dy(const si::BilinearLrb& b) { return values::f64(yield_displacement(b)); }
constexpr Method kDy{Sig{"dy"}, &lrb_dy, "The yield displacement Qd/(k1 - k2)."};

Ref lrb_fy(const si::BilinearLrb& b) { return values::f64(b.k1 * yield_displacement(b)); }
constexpr Method kFy{Sig{"fy"}, &lrb_fy, "The yield force k1\u00b7dy."};

Ref lrb_params(const si::BilinearLrb& b) { return values::f64_tuple<3>({b.k1, b.k2, b.qd}); }
constexpr Method kParams{Sig{"params"}, &lrb_params, "`(k1, k2, Qd)`."};

Ref k_eff(const si::BilinearLrb& b, double d) { return values::f64(lrb_k_eff(b, d)); }
constexpr Method kKEff{Sig{"k_eff", f64("d")}, &k_eff,
                       "Effective (secant) stiffness at amplitude `d`: Qd/D + k2 beyond yield, k1 below."};

Ref edc(const si::BilinearLrb& b, double d) {
  return values::f64(lrb_edc(b, d, "D (cyclic amplitude) for EDC must be finite and > 0"));
}
constexpr Method kEdc{Sig{"edc", f64("d")}, &edc, "Energy dissipated per cycle at amplitude `d`: 4\u00b7Qd\u00b7(D - dy)."};

Ref xi_eff(const si::BilinearLrb& b, double d) {
  const double k = lrb_k_eff(b, d);
  return values::f64(lrb_edc(b, d, kKeffRule) / (2.0 * std::numbers::pi * k * d * d));
}
constexpr Method kXiEff{Sig{"xi_eff", f64("d")}, &xi_eff,
                        "Equivalent damping ratio at amplitude `d`: EDC/(2\u03c0\u00b7k_eff\u00b7D\u00b2)."};

Ref history(const si::BilinearLrb& b, const std::vector<double>& disp, std::optional<double> q0) {
  const si::LrbHistory h = b.history(disp, q0);
  return values::tuple(values::f64_list(h.forces), values::f64_list(h.hysteretic), values::f64(h.loop_area));
}
constexpr Method kHistory{Sig{"history", arg("disp", convert::f64_list), opt_f64("q0")}, &history,
                          "`(forces, q, area)` over the prescribed displacements, from hysteretic force `q0`."};

ClassSpec bilinear_lrb_spec() {
  using B = si::BilinearLrb;
  return {.name = "BilinearLrb",
          .doc = "A bilinear lead-rubber bearing (`brasquel.BilinearLrb`); made by `bilinear_lrb`.",
          .methods = {reader<B, kDy>(), reader<B, kFy>(), reader<B, kParams>(), reader<B, kKEff>(), reader<B, kEdc>(),
                      reader<B, kXiEff>(), reader<B, kHistory>()}};
}

Ref shear_strain(const si::Hdr& h, double d) { return values::f64(d / h.tr()); }
constexpr Method kShearStrain{Sig{"shear_strain", f64("d")}, &shear_strain, "\u03b3 = D/Tr."};

Ref g_at(const si::Hdr& h, double gamma) { return values::f64(h.g_at(gamma)); }
constexpr Method kGAt{Sig{"g_at", f64("gamma")}, &g_at, "G(\u03b3) from the table."};

Ref xi_at(const si::Hdr& h, double gamma) { return values::f64(h.xi_at(gamma)); }
constexpr Method kXiAt{Sig{"xi_at", f64("gamma")}, &xi_at, "\u03be(\u03b3) from the table."};

Ref hdr_k_eff(const si::Hdr& h, double d) { return values::f64(h.k_eff(d)); }
constexpr Method kHdrKEff{Sig{"k_eff", f64("d")}, &hdr_k_eff, "G(D/Tr)\u00b7A/Tr."};

Ref hdr_xi_eff(const si::Hdr& h, double d) { return values::f64(h.xi_eff(d)); }
constexpr Method kHdrXiEff{Sig{"xi_eff", f64("d")}, &hdr_xi_eff, "\u03be(D/Tr)."};

Ref hdr_edc(const si::Hdr& h, double d) {
  const double k = h.k_eff(d);
  return values::f64(2.0 * std::numbers::pi * h.xi_eff(d) * k * d * d);
}
constexpr Method kHdrEdc{Sig{"edc", f64("d")}, &hdr_edc, "2\u03c0\u00b7\u03be_eff\u00b7k_eff\u00b7D\u00b2."};

ClassSpec hdr_spec() {
  using H = si::Hdr;
  return {.name = "Hdr",
          .doc = "A high-damping rubber bearing (`brasquel.Hdr`); made by `hdr_bearing`.",
          .methods = {reader<H, kShearStrain>(), reader<H, kGAt>(), reader<H, kXiAt>(), reader<H, kHdrKEff>(),
                      reader<H, kHdrXiEff>(), reader<H, kHdrEdc>()}};
}

}  // namespace

ClassDef& bilinear_lrb_class() { return class_def<si::BilinearLrb, bilinear_lrb_spec>(); }
ClassDef& hdr_class() { return class_def<si::Hdr, hdr_spec>(); }

PyMethodDef* bilinear_lrb_function() { return function_def<kBilinearLrb>(); }
PyMethodDef* bilinear_lrb_from_yield_function() { return function_def<kBilinearLrbFromYield>(); }
PyMethodDef* hdr_bearing_function() { return function_def<kHdrBearing>(); }
PyMethodDef* isolation_full_nl_coupling_reject_function() { return function_def<kFullNlCouplingReject>(); }

}  // namespace brasquel
