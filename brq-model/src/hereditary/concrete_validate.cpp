// Parameter sets that make a concrete law degenerate.
#include "concrete_terms.hpp"

#include "brq_model/number_text.hpp"

#include <cmath>

namespace brq_model::creep {
namespace {

// Throws ConcreteError naming the parameter, the condition it breaks and the value it had; when ok
// holds nothing happens.
void require(bool ok, const char* name, const char* condition, double value) {
  if (!ok) throw ConcreteError(fmt("concrete parameter {} must be {} (got {})", name, condition, value));
}

void require_finite(const char* name, double value) {
  require(std::isfinite(value), name, "finite", value);
}

}  // namespace

// The checks run in a fixed order, so the first broken rule decides the message: an infinite fck
// reports "finite" rather than "> 0".
void TimeDependentConcrete::validate() const {
  require_finite("fck", fck);
  require(fck > 0.0, "fck", "> 0", fck);
  require_finite("rh", rh);
  require(rh >= 0.0 && rh <= 100.0, "rh", "within [0, 100]", rh);
  require_finite("h0", h0);
  require_finite("rm", rm);
  require_finite("ts", ts);
  require_finite("km", km);
  require(km > 0.0, "km", "> 0", km);
  require_finite("rho_s", rho_s);
  require(rho_s >= 0.0, "rho_s", ">= 0", rho_s);
  require_finite("n", n);
  require_finite("jb", jb);
  require_finite("jp", jp);
  // The BPEL-form laws read h0 only through the default mean radius.
  const bool uses_h0 = !((detail::is_bpel(code) || detail::is_bhp(code)) && rm > 0.0);
  // For example Bpel91 with rm = 0.5 passes with h0 = 0, while with rm = 0 it needs h0 > 0, since
  // mean_radius then falls back to h0 / 20.
  if (uses_h0) require(h0 > 0.0, "h0", "> 0", h0);
  // w, c and ag are checked only for the AciB3 law; other codes leave them unchecked.
  if (code == ConcreteCode::AciB3) {
    require_finite("w", w);
    require(w >= 0.0, "w", ">= 0 in the AciB3 law", w);
    require_finite("c", c);
    require(c >= 0.0, "c", ">= 0 in the AciB3 law", c);
    require_finite("ag", ag);
    require(ag >= 0.0, "ag", ">= 0 in the AciB3 law", ag);
    // q4 = 20.3e-6 (ag / c)^-0.7 is infinite without aggregate.
    if (c > 0.0) require(ag > 0.0, "ag", "> 0 when c > 0 in the AciB3 law", ag);
  }
}

}  // namespace brq_model::creep
