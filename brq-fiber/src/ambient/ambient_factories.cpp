// The validating constructors of the ambient laws. The order of the checks is observable: the
// first failing one names the error.
#include <cmath>
#include <initializer_list>
#include <utility>

#include "brq_fiber/ambient/ambient_law.hpp"
#include "brq_fiber/ambient/ambient_law_error.hpp"
#include "brq_fiber/ambient/ec2_concrete_parameters.hpp"

namespace brq_fiber::ambient {

namespace {

using Named = std::pair<const char*, double>;

void require_finite(const Named& p) {
  if (!std::isfinite(p.second)) throw AmbientLawError(AmbientLawError::NotFinite{p.first});
}
void require_positive(const Named& p) {
  if (!(p.second > 0.0)) throw AmbientLawError(AmbientLawError::NotPositive{p.first});
}
// Each parameter finite then positive before the next one is looked at.
void require_each_finite_positive(std::initializer_list<Named> params) {
  for (const Named& p : params) {
    require_finite(p);
    require_positive(p);
  }
}

}  // namespace

AmbientLaw AmbientLaw::ec2_parabola_rectangle(double fck, double fcd) {
  require_finite({"fck", fck});
  require_finite({"fcd", fcd});
  require_positive({"fcd", fcd});
  if (!fck_in_table_range(fck)) throw AmbientLawError(AmbientLawError::FckRange{fck});
  const Ec2ParabolaParameters p = ec2_parabola_parameters(fck);
  return ParabolaRectangle{fcd, p.eps_c2, p.eps_cu2, p.n};
}

AmbientLaw AmbientLaw::ec3_bilinear(double e, double fy, std::optional<double> eps_u) {
  for (const Named& p : {Named{"e", e}, Named{"fy", fy}}) require_finite(p);
  for (const Named& p : {Named{"e", e}, Named{"fy", fy}}) require_positive(p);
  // A non-finite, zero or negative bound fails the same test.
  if (eps_u && !(std::isfinite(*eps_u) && *eps_u > fy / e)) {
    throw AmbientLawError(AmbientLawError::UltimateBelowYield{});
  }
  return Bilinear{e, fy, eps_u};
}

AmbientLaw AmbientLaw::concrete_tension_softening(double fcd, double eps_c2, double eps_cu2, double n,
                                                  double e_ct, double ft, double gf, double lc) {
  require_each_finite_positive({{"fcd", fcd}, {"eps_c2", eps_c2}, {"eps_cu2", eps_cu2}, {"n", n},
                                {"e_ct", e_ct}, {"ft", ft}, {"gf", gf}, {"lc", lc}});
  if (eps_c2 > eps_cu2) throw AmbientLawError(AmbientLawError::UltimateBelowYield{});
  // Crack-band regularisation: the softening branch dissipates gf over the width lc.
  const double eps_tu = ft / e_ct + 2.0 * gf / (ft * lc);
  return TensionSoftening{fcd, eps_c2, eps_cu2, n, e_ct, ft, eps_tu};
}

AmbientLaw AmbientLaw::ec2_strain_hardening(double e, double fy, double k, double eps_uk, double eps_ud) {
  for (const Named& p : {Named{"e", e}, Named{"fy", fy}, Named{"k", k}, Named{"eps_uk", eps_uk},
                         Named{"eps_ud", eps_ud}}) {
    require_finite(p);
  }
  for (const Named& p : {Named{"e", e}, Named{"fy", fy}, Named{"eps_uk", eps_uk}, Named{"eps_ud", eps_ud}}) {
    require_positive(p);
  }
  if (k <= 1.0) throw AmbientLawError(AmbientLawError::HardeningRatio{});
  const double eps_y = fy / e;
  if (eps_uk <= eps_y || eps_ud <= eps_y) throw AmbientLawError(AmbientLawError::UltimateBelowYield{});
  if (eps_uk < eps_ud) throw AmbientLawError(AmbientLawError::EpsUdAboveEpsUk{});
  return StrainHardening{e, fy, (k * fy - fy) / (eps_uk - eps_y), eps_ud};
}

AmbientLaw AmbientLaw::ec2_sargin(double fcm, double ecm, double eps_c1, double eps_cu1) {
  require_each_finite_positive({{"fcm", fcm}, {"ecm", ecm}, {"eps_c1", eps_c1}, {"eps_cu1", eps_cu1}});
  if (eps_cu1 < eps_c1) throw AmbientLawError(AmbientLawError::UltimateBelowYield{});
  const double k = 1.05 * ecm * eps_c1 / fcm;
  // With k < 2 the denominator 1 + (k - 2)*eta falls with eta; it must stay positive up to eps_cu1.
  // Rounded as the stress rounds it: a positive value at eta_cu then bounds it on the whole range.
  const double denominator = 1.0 + (k - 2.0) * (eps_cu1 / eps_c1);
  if (denominator <= 0.0) throw AmbientLawError(AmbientLawError::SarginPole{denominator});
  return Sargin{fcm, ecm, eps_c1, eps_cu1, k};
}

}  // namespace brq_fiber::ambient
