// Module functions of the individual prestress losses: friction, anchorage set-back, elastic
// shortening, deferred, thermal and steel relaxation losses of one tendon.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "brq_model/concrete.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/prestress/anchor_setback.hpp"
#include "brq_py/prestress.hpp"
#include "brq_py/words.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_model::prestress::AnchorEnds;

// P(s) = P0 exp(-(mu |alpha| + k s)); a negative or NaN s counts as 0.
Ref friction_force(double p0, double mu, double alpha, double k, double s) {
  // A NaN s also fails the `s > 0.0` test, so it counts as 0 like a negative one. The angle goes
  // in through `fabs`, so a deviation of -0.5 rad costs the same as +0.5 rad.
  const double length = s > 0.0 ? s : 0.0;
  // Example: p0 = 1000, mu = 0.2, alpha = 0.5, k = 0.001 and s = 10 give an exponent of -(0.1 +
  // 0.01) = -0.11, so P = 1000 · 0.8958 ≈ 895.8.
  return values::f64(p0 * std::exp(-(mu * std::fabs(alpha) + k * length)));
}
// The names in Sig follow the parameters of friction_force one for one, in order, so the Python
// keyword at each position feeds that same C++ argument.
constexpr Method kFrictionForce{
    Sig{"friction_force", f64("p0"), f64("mu"), f64("alpha"), f64("k"), f64("s")},
    &friction_force,
    "Force after curvature and wobble friction, `p0 exp(-(mu |alpha| + k s))`."};

// The unbounded wedge: omega = sqrt(ep delta / p), loss 2 p omega at the anchor.
Ref anchorage_setback(double ep, double delta, double p_slope) {
  // A non-positive modulus, draw-in or slope gives (0, 0): no slipped length and no loss.
  if (ep <= 0.0 || delta <= 0.0 || p_slope <= 0.0) {
    return values::tuple(values::f64(0.0), values::f64(0.0));
  }
  // Example: ep = 200000, delta = 0.005 and p_slope = 2 give omega = sqrt(1000 / 2) = sqrt(500) ≈
  // 22.36 and an anchor loss of 2 · 2 · 22.36 ≈ 89.4.
  const double omega = std::sqrt(ep * delta / p_slope);
  // The tuple order is (omega, loss), with the slipped length first.
  return values::tuple(values::f64(omega), values::f64(2.0 * p_slope * omega));
}
constexpr Method kAnchorageSetback{
    Sig{"anchorage_setback", f64("ep"), f64("delta"), f64("p_slope")}, &anchorage_setback,
    "Slipped length and anchor stress loss `(omega, 2 p_slope omega)` of an anchorage draw-in,\n"
    "not bounded by any tendon length."};

// A real draw-in needs a tendon length to be absorbed in.
void refuse_draw_in_without_length(double ep, double delta, double l) {
  // The refusal applies only to a real draw-in, where ep and delta are both positive. `!(l > 0.0)`
  // catches a NaN length as well as zero and negative ones.
  if (ep > 0.0 && delta > 0.0 && !(l > 0.0)) {
    throw TextError(brq_model::fmt(
        "anchorage set-back: draw-in delta = {} requested on a tendon of non-positive length "
        "l = {} (no geometry to absorb the slip)",
        delta, l));
  }
}

// Builds the triple (regime word, omega, dsigma) that both branches of the bounded set-back
// return.
Ref setback_result(const char* regime, double omega, double dsigma) {
  return values::tuple(values::text(regime), values::f64(omega), values::f64(dsigma));
}

// The length check runs first, so a positive draw-in on a zero or NaN length raises instead of
// falling through to the zero-loss shortcut below.
Ref anchorage_setback_bounded(double ep, double delta, double p_slope, double l) {
  refuse_draw_in_without_length(ep, delta, l);
  // With no draw-in or no modulus the result is a zero "wedge", even on a non-positive length,
  // since the check above only refuses positive draw-ins.
  if (ep <= 0.0 || delta <= 0.0) return setback_result("wedge", 0.0, 0.0);
  // A negative slope is also treated as 0.
  const double p = p_slope > 0.0 ? p_slope : 0.0;  // NaN counts as frictionless
  // Without a friction slope the wedge never closes inside the tendon, so control goes straight to
  // the full-length branch.
  if (p > 0.0) {
    const double omega = std::sqrt(ep * delta / p);
    // The wedge holds only when l is strictly greater than omega. With omega ≈ 22.36 and l = 30
    // the result is ("wedge", 22.36, 89.4).
    if (l > omega) return setback_result("wedge", omega, 2.0 * p * omega);
  }
  // The slip spreads over the whole tendon. With ep · delta = 1000, p = 2 and l = 20 the loss is
  // 1000 / 20 + 2 · 20 = 90. At l = omega the two branches agree, because ep delta / omega = p
  // omega, which makes 2 p omega either way.
  return setback_result("full_length", l, ep * delta / l + p * l);
}
constexpr Method kAnchorageSetbackBounded{
    Sig{"anchorage_setback_bounded", f64("ep"), f64("delta"), f64("p_slope"), f64("l")},
    &anchorage_setback_bounded,
    "Anchorage draw-in on a tendon of length `l`: `(\"wedge\", omega, 2 p omega)` when the slip\n"
    "is absorbed inside the tendon, else `(\"full_length\", l, ep delta / l + p l)`."};

// The match is exact and case-sensitive. Any other word, "OR" included, raises TextError with the
// word quoted.
AnchorEnds parse_anchor_ends(const std::string& word) {
  if (word == "or") return AnchorEnds::Or;
  if (word == "ex") return AnchorEnds::Ex;
  if (word == "or_ex") return AnchorEnds::OrEx;
  if (word == "ex_or") return AnchorEnds::ExOr;
  throw TextError(brq_model::fmt(
      "unknown tensioning ends {} (expected one of \"or\", \"ex\", \"or_ex\", \"ex_or\")",
      debug_quoted(word)));
}

Ref anchorage_setback_double_end(double ep, double delta, double p_slope, double l,
                                 const std::string& ends) {
  // The ends word is parsed before the length check, so a bad word raises even when the length is
  // also invalid.
  const AnchorEnds which = parse_anchor_ends(ends);
  refuse_draw_in_without_length(ep, delta, l);
  // double_end_anchor_set does the computing. This wrapper only lays its fields out as origin
  // loss, origin length, extremity loss, extremity length and the overlap flag.
  const auto set = brq_model::prestress::double_end_anchor_set(which, ep, delta, p_slope, l);
  return values::tuple(values::f64(set.dsigma_origin), values::f64(set.omega_origin),
                       values::f64(set.dsigma_extremity), values::f64(set.omega_extremity),
                       values::boolean(set.overlap));
}
constexpr Method kAnchorageSetbackDoubleEnd{
    Sig{"anchorage_setback_double_end", f64("ep"), f64("delta"), f64("p_slope"), f64("l"),
        str("ends")},
    &anchorage_setback_double_end,
    "Draw-in of a tendon tensioned at one or both ends (`ends` \"or\", \"ex\", \"or_ex\" or\n"
    "\"ex_or\", the first named locked first): `(dsigma_origin, omega_origin,\n"
    "dsigma_extremity, omega_extremity, overlap)`."};

Ref elastic_shortening_loss(double ep, double ec, double sigma_c) {
  // A non-positive concrete modulus gives 0 instead of dividing. Example: ep = 200000, ec = 35000
  // and sigma_c = 10 give (200000 / 35000) · 10 ≈ 57.14.
  return values::f64(ec > 0.0 ? ep / ec * sigma_c : 0.0);
}
constexpr Method kElasticShorteningLoss{
    Sig{"elastic_shortening_loss", f64("ep"), f64("ec"), f64("sigma_c")},
    &elastic_shortening_loss,
    "Elastic-shortening loss `(ep / ec) sigma_c` (0 when `ec <= 0`); sigma_c compression-positive."};

// The interaction factor cf scales relaxation only; shrinkage and creep count in full.
Ref deferred_loss(double ep, double ec, double eps_shrinkage, double phi_creep, double sigma_c,
                  double relaxation, double cf) {
  // When ec is not positive only the creep term drops to 0, and shrinkage and relaxation still
  // count.
  const double creep = ec > 0.0 ? ep / ec * phi_creep * sigma_c : 0.0;
  // Example: relaxation = 40, cf = 0.8, ep = 200000, eps_shrinkage = 0.0003 and a creep term of
  // 100 give 32 + 60 + 100 = 192.
  return values::f64(relaxation * cf + (ep * eps_shrinkage + creep));
}
constexpr Method kDeferredLoss{
    Sig{"deferred_loss", f64("ep"), f64("ec"), f64("eps_shrinkage"), f64("phi_creep"),
        f64("sigma_c"), f64("relaxation"), f64("cf")},
    &deferred_loss,
    "Deferred loss `relaxation cf + ep eps_shrinkage + (ep / ec) phi_creep sigma_c`."};

Ref thermal_prestress_loss(double ep, double alpha_b, double dtheta, double lambda) {
  // A lambda of 1 cancels the loss, and a lambda above 1 flips its sign. Example: ep = 200000,
  // alpha_b = 1e-5, dtheta = 10 and lambda = 0.5 give 10.
  return values::f64(ep * alpha_b * dtheta * (1.0 - lambda));
}
constexpr Method kThermalPrestressLoss{
    Sig{"thermal_prestress_loss", f64("ep"), f64("alpha_b"), f64("dtheta"), f64("lambda")},
    &thermal_prestress_loss, "Thermal loss `ep alpha_b dtheta (1 - lambda)`."};

// The class word is read after the numbers.
Ref ec2_relaxation(const std::string& relax_class, double t_hours, double sigma_pi, double fpk) {
  // The model call takes sigma_pi, fpk and then the time, an order different from the Python
  // arguments. An unknown class word raises inside parse_relax_class before anything is computed.
  return values::f64(brq_model::creep::ec2_relaxation_loss(parse_relax_class(relax_class),
                                                           sigma_pi, fpk, t_hours));
}
constexpr Method kEc2Relaxation{
    Sig{"ec2_relaxation", str("relax_class"), f64("t_hours"), f64("sigma_pi"), f64("fpk")},
    &ec2_relaxation,
    "EN 1992-1-1 relaxation loss of prestressing steel after `t_hours` hours under `sigma_pi`."};

// The loss a tendon adds over the next dt hours, its cumulative loss carried through the
// equivalent time at which the loss law reaches it.
Ref relaxation_increment(const std::string& relax_class, double sigma_pi, double fpk,
                         double cum_loss, double dt, std::optional<double> seuil_relax) {
  // The class word is parsed first, so a bad word raises before any time is worked out.
  const auto which = parse_relax_class(relax_class);
  const double t_cap = brq_model::creep::relaxation_time_cap(seuil_relax);
  // t_eq is the time at which the loss law for this class and stress reaches cum_loss. Adding dt
  // to it continues the tendon's own curve instead of restarting at time 0.
  const double t_eq = brq_model::creep::equivalent_time_relaxation(which, seuil_relax, sigma_pi,
                                                                   fpk, cum_loss);
  double reached = 0.0;
  // A non-positive stress or strength leaves reached at 0. The result is then max(-cum_loss, 0),
  // which is 0 for any non-negative cum_loss.
  if (sigma_pi > 0.0 && fpk > 0.0) {
    const double step = dt > 0.0 ? dt : 0.0;  // NaN counts as 0
    // Once t_eq + dt passes the cap the law is read at the cap, so a tendon whose equivalent time
    // is already past it gains no further loss.
    const double t = std::min(step + t_eq, t_cap);
    reached = brq_model::creep::ec2_relaxation_loss(which, sigma_pi, fpk, t);
  }
  // The clamp keeps the increment from ever being negative, even if the cumulative loss passed in
  // exceeds what the law reaches.
  return values::f64(std::max(reached - cum_loss, 0.0));
}
constexpr Method kRelaxationIncrement{
    Sig{"relaxation_increment", str("relax_class"), f64("sigma_pi"), f64("fpk"), f64("cum_loss"),
        f64("dt"), opt_f64("seuil_relax")},
    &relaxation_increment,
    "Relaxation loss added over the next `dt` hours by a tendon that has already lost\n"
    "`cum_loss`; the time is capped at `seuil_relax` when given (500000 h when not positive)."};

}  // namespace

// Each export returns the PyMethodDef built by function_def from one Method descriptor of this
// file.
PyMethodDef* friction_force_function() { return function_def<kFrictionForce>(); }
PyMethodDef* anchorage_setback_function() { return function_def<kAnchorageSetback>(); }
PyMethodDef* anchorage_setback_bounded_function() {
  return function_def<kAnchorageSetbackBounded>();
}
PyMethodDef* anchorage_setback_double_end_function() {
  return function_def<kAnchorageSetbackDoubleEnd>();
}
PyMethodDef* elastic_shortening_loss_function() { return function_def<kElasticShorteningLoss>(); }
PyMethodDef* deferred_loss_function() { return function_def<kDeferredLoss>(); }
PyMethodDef* thermal_prestress_loss_function() { return function_def<kThermalPrestressLoss>(); }
PyMethodDef* ec2_relaxation_function() { return function_def<kEc2Relaxation>(); }
PyMethodDef* relaxation_increment_function() { return function_def<kRelaxationIncrement>(); }

}  // namespace brasquel
