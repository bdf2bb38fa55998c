// Equivalent-modulus chord stiffness: 1/k = Lc/EA + w^2 Lc^3 / (12 H^3).
#include "brq_cable/surrogate.hpp"

#include "brq_model/number_text.hpp"

#include <cmath>
#include <limits>

namespace brq_cable::surrogate {

// Finiteness is checked for ea, lc, w, h in that order, then the signs; a non-positive h is
// reported with the tension-control target text.
KComb k_comb(double ea, double lc, double w, double h) {
  for (const auto& [value, name] : {std::pair{ea, "ea"}, std::pair{lc, "lc"}, std::pair{w, "w"},
                                    std::pair{h, "h"}}) {
    if (!std::isfinite(value)) throw CableError::non_finite(name);
  }
  if (ea <= 0.0) throw CableError::bad_ea(ea);
  if (lc <= 0.0) throw CableError::bad_l0(lc);
  if (w < 0.0) throw CableError::bad_weight(w);
  if (h <= 0.0) throw CableError::bad_target(h);

  KComb out;
  out.k_axial = ea / lc;
  // With no weight there is no sag flexibility: k_sag is infinite, k_comb is exactly EA/Lc, and
  // chi and error_bound stay 0 with no note.
  if (w == 0.0) {
    out.chi = 0.0;
    out.k_sag = std::numeric_limits<double>::infinity();
    out.k_comb = out.k_axial;
    return out;
  }
  out.chi = lc * w / h;
  out.error_bound = out.chi * out.chi / 10.0;
  out.k_sag = 12.0 * h * h * h / (w * w * lc * lc * lc);
  // Springs in series. For EA = 1e6, Lc = 1, w = 0.1, H = 1: k_axial = 1e6, k_sag = 12/0.01 =
  // 1200, k_comb is about 1198.6.
  out.k_comb = 1.0 / (1.0 / out.k_axial + 1.0 / out.k_sag);
  // Strictly greater, so chi exactly at the threshold 0.1 gives no note.
  if (out.chi > out.threshold) {
    out.note = "NOTE: cable sag parameter w*Lc/H = " + brq_model::num_fixed(out.chi, 6) +
               " exceeds " + brq_model::num(out.threshold) +
               ": the linear (Ernst) surrogate stiffness error bound chi^2/10 = " +
               brq_model::num_exp(out.error_bound, 3) +
               " exceeds 1e-3 relative; use the exact catenary regime";
  }
  return out;
}

}  // namespace brq_cable::surrogate
