// `TendonLosses`: the inputs of a tendon's loss chain, copied into the staging events.
#include <cmath>
#include <string>

#include "brq_py/prestress.hpp"
#include "brq_py/words.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_model::prestress::PretensionBond;

// The relaxation word is read once every argument has been converted.
PyTendonLosses make_losses(double p0, double mu, double alpha, double k, double s, double delta,
                           double ep, double ap, const std::optional<std::string>& relaxation,
                           double sigma_pi, double fpk, bool bonded,
                           std::optional<PretensionBond> pretension) {
  // The relaxation slot starts empty so that it is filled only when a word was passed. The
  // optional pretension bond is moved straight into the last slot.
  PyTendonLosses losses{p0, mu, alpha, k, s, delta, ep, ap, std::nullopt, sigma_pi, fpk, bonded,
                        std::move(pretension)};
  // parse_relax_class may throw on an unrecognised word, in which case no object is built. When
  // the word is absent, relaxation stays empty.
  if (relaxation) losses.relaxation = parse_relax_class(*relaxation);
  return losses;
}
// Every numeric input defaults to 0 and bonded defaults to true. The pretension argument, when
// given, must be a PretensionBond instance.
constexpr Method kLossesNew{
    Sig{"TendonLosses", f64("p0", 0.0), f64("mu", 0.0), f64("alpha", 0.0), f64("k", 0.0),
        f64("s", 0.0), f64("delta", 0.0), f64("ep", 0.0), f64("ap", 0.0), opt_str("relaxation"),
        f64("sigma_pi", 0.0), f64("fpk", 0.0), flag("bonded", true),
        opt_arg("pretension", copy_arg<PretensionBond, pretension_bond_class>)},
    &make_losses};

// A p0 of zero or below selects the fallback, and so does a NaN p0, since the comparison is false.
// For example, p0 = 0 with a fallback of 1.5 returns 1.5.
Ref jacking_force(const PyTendonLosses& self, double fallback) {
  return values::f64(self.p0 > 0.0 ? self.p0 : fallback);
}
constexpr Method kJackingForce{Sig{"jacking_force", f64("fallback")}, &jacking_force,
                               "p0 when positive, else the fallback (the tendon's own force)."};

// The average slope of the friction loss sigma0 (mu |alpha| + k s) over s: the p_slope input
// of the anchorage set-back functions.
Ref anchor_stress_slope(const PyTendonLosses& self, double sigma0) {
  // The negated test catches both s <= 0 and NaN, so the division below never uses a zero or
  // negative length. For example, sigma0 = 1400, mu = 0.2, alpha = 0.3, k = 0.001 and s = 30 give
  // 1400 × (0.06 + 0.03) / 30 = 4.2 per unit length.
  if (!(self.s > 0.0)) return values::f64(0.0);
  return values::f64(sigma0 * (self.mu * std::fabs(self.alpha) + self.k * self.s) / self.s);
}
constexpr Method kAnchorStressSlope{
    Sig{"anchor_stress_slope", f64("sigma0")}, &anchor_stress_slope,
    "Friction stress-loss slope near the anchor for the jacking stress sigma0 (0 when s <= 0)."};

// Each instantiation reads one double member through the pointer-to-member. This lets a single
// template serve every numeric getter.
template <double PyTendonLosses::*Field>
Ref number(const PyTendonLosses& self) {
  return values::f64(self.*Field);
}
// Converts the stored relaxation class to its integer value as text, or returns None when no class
// was given.
Ref relaxation(const PyTendonLosses& self) {
  if (!self.relaxation) return none();
  return values::text(std::to_string(static_cast<int>(*self.relaxation)));
}
Ref bonded(const PyTendonLosses& self) { return values::boolean(self.bonded); }
// Wraps the stored bond in a new PretensionBond instance, or returns None when there is none.
Ref pretension(const PyTendonLosses& self) {
  if (!self.pretension) return none();
  return make_instance(pretension_bond_class(), *self.pretension);
}

// Only getters are listed, so the fields are fixed at construction. The two methods compute values
// derived from them.
ClassSpec losses_spec() {
  using L = PyTendonLosses;
  return {.name = "TendonLosses",
          .doc = "Inputs of a tendon's loss chain (`brasquel.TendonLosses`): friction, draw-in,\n"
                 "steel, relaxation class, coupling and pretension bond.",
          .init = constructor<L, kLossesNew>(),
          .methods = {reader<L, kJackingForce>(), reader<L, kAnchorStressSlope>()},
          .getters = {property<L, number<&L::p0>>("p0", "Jacking force."),
                      property<L, number<&L::mu>>("mu", "Curvature friction coefficient."),
                      property<L, number<&L::alpha>>("alpha", "Cumulative angular deviation."),
                      property<L, number<&L::k>>("k", "Wobble coefficient per unit length."),
                      property<L, number<&L::s>>("s", "Length of deviation and wobble."),
                      property<L, number<&L::delta>>("delta", "Anchorage draw-in."),
                      property<L, number<&L::ep>>("ep", "Steel modulus."),
                      property<L, number<&L::ap>>("ap", "Steel area."),
                      property<L, relaxation>("relaxation", "\"1\", \"2\", \"3\" or None."),
                      property<L, number<&L::sigma_pi>>("sigma_pi", "Initial steel stress."),
                      property<L, number<&L::fpk>>("fpk", "Characteristic steel strength."),
                      property<L, bonded>("bonded", "Bonded coupling."),
                      property<L, pretension>("pretension", "A copy of the bond profile.")}};
}

}  // namespace

// Returns the ClassDef built from losses_spec.
ClassDef& tendon_losses_class() { return class_def<PyTendonLosses, losses_spec>(); }

}  // namespace brasquel
