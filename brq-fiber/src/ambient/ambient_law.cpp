// Stress, tangent and admissible range of the ambient laws. Branch bounds are part of the
// behaviour: callers rely on which side of a kink a boundary strain falls.
#include "brq_fiber/ambient/ambient_law.hpp"

#include <cmath>

namespace brq_fiber::ambient {

namespace {

// Compression branch shared by the parabola-rectangle and tension-softening kinds (eps < 0).
double parabola_rectangle_stress(double fcd, double eps_c2, double eps_cu2, double n, double eps) {
  const double c = -eps;
  // 1 − (1 + eps/eps_c2)^n without the cancellation that leaves small strains no stress.
  if (c <= eps_c2) return fcd * std::expm1(n * std::log1p(eps / eps_c2));
  if (c <= eps_cu2) return -fcd;
  return 0.0;  // crushed
}
double parabola_tangent(double fcd, double eps_c2, double n, double eps) {
  if (-eps <= eps_c2) return n * fcd / eps_c2 * std::pow(1.0 + eps / eps_c2, n - 1.0);
  return 0.0;
}

struct Stress {
  double eps;
  double operator()(const ParabolaRectangle& l) const {
    if (eps >= 0.0) return 0.0;
    return parabola_rectangle_stress(l.fcd, l.eps_c2, l.eps_cu2, l.n, eps);
  }
  double operator()(const Bilinear& l) const {
    const double eps_y = l.fy / l.e;
    if (eps >= eps_y) return l.fy;
    if (eps <= -eps_y) return -l.fy;
    return l.e * eps;
  }
  double operator()(const TensionSoftening& l) const {
    if (eps <= 0.0) return eps == 0.0 ? 0.0 : parabola_rectangle_stress(l.fcd, l.eps_c2, l.eps_cu2, l.n, eps);
    const double eps_cr = l.ft / l.e_ct;
    if (eps <= eps_cr) return l.e_ct * eps;
    if (eps < l.eps_tu) return l.ft * (l.eps_tu - eps) / (l.eps_tu - eps_cr);
    return 0.0;
  }
  double operator()(const StrainHardening& l) const {
    const double eps_y = l.fy / l.e;
    const double sigma_u = l.fy + l.e_t * (l.eps_ud - eps_y);
    if (eps >= l.eps_ud) return sigma_u;
    if (eps > eps_y) return l.fy + l.e_t * (eps - eps_y);
    if (eps >= -eps_y) return l.e * eps;
    if (eps > -l.eps_ud) return l.e_t * (eps + eps_y) - l.fy;
    return -sigma_u;
  }
  double operator()(const Sargin& l) const {
    const double c = -eps;
    if (eps >= 0.0 || c > l.eps_cu1) return 0.0;
    const double eta = c / l.eps_c1;
    return -l.fcm * (l.k * eta - eta * eta) / (1.0 + (l.k - 2.0) * eta);
  }
};

struct Tangent {
  double eps;
  double operator()(const ParabolaRectangle& l) const {
    if (eps >= 0.0) return 0.0;  // 0 at exactly zero strain, not the initial slope
    return parabola_tangent(l.fcd, l.eps_c2, l.n, eps);
  }
  double operator()(const Bilinear& l) const { return std::abs(eps) < l.fy / l.e ? l.e : 0.0; }
  double operator()(const TensionSoftening& l) const {
    if (eps < 0.0) return parabola_tangent(l.fcd, l.eps_c2, l.n, eps);
    const double eps_cr = l.ft / l.e_ct;
    if (eps <= eps_cr) return l.e_ct;  // e_ct at exactly zero strain
    if (eps < l.eps_tu) return -l.ft / (l.eps_tu - eps_cr);
    return 0.0;
  }
  double operator()(const StrainHardening& l) const {
    const double a = std::abs(eps);
    if (a < l.fy / l.e) return l.e;
    if (a < l.eps_ud) return l.e_t;
    return 0.0;
  }
  double operator()(const Sargin& l) const {
    const double c = -eps;
    if (eps >= 0.0 || c > l.eps_cu1) return 0.0;
    const double eta = c / l.eps_c1;
    const double g = 1.0 + (l.k - 2.0) * eta;
    return l.fcm * ((l.k - 2.0 * eta) * g - (l.k - 2.0) * (l.k * eta - eta * eta)) / (g * g) / l.eps_c1;
  }
};

struct TangentSup {  // std::fmax ignores a NaN operand
  double operator()(const ParabolaRectangle& l) const { return l.n * l.fcd / l.eps_c2; }
  double operator()(const Bilinear& l) const { return l.e; }
  double operator()(const TensionSoftening& l) const { return std::fmax(l.n * l.fcd / l.eps_c2, l.e_ct); }
  double operator()(const StrainHardening& l) const { return std::fmax(l.e, l.e_t); }
  double operator()(const Sargin& l) const { return l.fcm * l.k / l.eps_c1; }
};

struct EpsMin {
  std::optional<double> operator()(const ParabolaRectangle& l) const { return -l.eps_cu2; }
  std::optional<double> operator()(const Bilinear& l) const {
    if (l.eps_u) return -*l.eps_u;
    return std::nullopt;
  }
  std::optional<double> operator()(const TensionSoftening& l) const { return -l.eps_cu2; }
  std::optional<double> operator()(const StrainHardening& l) const { return -l.eps_ud; }
  std::optional<double> operator()(const Sargin& l) const { return -l.eps_cu1; }
};

struct EpsMax {
  std::optional<double> operator()(const Bilinear& l) const { return l.eps_u; }
  std::optional<double> operator()(const StrainHardening& l) const { return l.eps_ud; }
  template <typename Law>
  std::optional<double> operator()(const Law&) const { return std::nullopt; }
};

}  // namespace

// A NaN strain gives a NaN stress and tangent whatever the branch, so that a NaN plane can never
// look converged to the section solvers.
double stress(const AmbientLaw& law, double eps) {
  if (std::isnan(eps)) return eps;
  return std::visit(Stress{eps}, static_cast<const AmbientLawVariant&>(law));
}

double tangent(const AmbientLaw& law, double eps) {
  if (std::isnan(eps)) return eps;
  return std::visit(Tangent{eps}, static_cast<const AmbientLawVariant&>(law));
}

double tangent_sup(const AmbientLaw& law) {
  return std::visit(TangentSup{}, static_cast<const AmbientLawVariant&>(law));
}

std::optional<double> eps_min(const AmbientLaw& law) {
  return std::visit(EpsMin{}, static_cast<const AmbientLawVariant&>(law));
}

std::optional<double> eps_max(const AmbientLaw& law) {
  return std::visit(EpsMax{}, static_cast<const AmbientLawVariant&>(law));
}

}  // namespace brq_fiber::ambient
