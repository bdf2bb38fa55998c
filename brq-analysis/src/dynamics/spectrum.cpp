// Spectral ordinates of the four spectrum kinds.
#include "brq_analysis/dynamics/spectrum.hpp"

#include <cmath>
#include <utility>

#include "brq_model/number_text.hpp"

namespace brq_analysis::dynamics {
namespace {

constexpr double kTwoThirds = 2.0 / 3.0;
constexpr double kFiveThirds = 5.0 / 3.0;
constexpr double kSamePeriod = 2.220446049250313e-16;  // 2⁻⁵²

double table_sa(const Spectrum::Table& table, double t) {
  const auto& p = table.points;
  if (p.empty()) return 0.0;
  if (t <= p.front().first) return p.front().second;
  if (t >= p.back().first) return p.back().second;
  for (std::size_t k = 0; k + 1 < p.size(); ++k) {
    const auto [t0, a0] = p[k];
    const auto [t1, a1] = p[k + 1];
    if (t0 <= t && t <= t1) {
      const double span = t1 - t0;
      const double u = std::fabs(span) < kSamePeriod ? 0.0 : (t - t0) / span;
      return a0 + (a1 - a0) * u;
    }
  }
  return p.back().second;  // unsorted points or NaN t: nothing brackets t
}

double ec8_elastic(const Spectrum::Ec8Elastic& e, double t) {
  if (t <= e.tb) return e.ag * e.s * (1.0 + (t / e.tb) * (2.5 * e.eta - 1.0));
  const double plateau = e.ag * e.s * e.eta * 2.5;
  if (t <= e.tc) return plateau;
  if (t <= e.td) return plateau * e.tc / t;
  return plateau * e.tc * e.td / (t * t);
}

// The lower bound beta·ag holds beyond tc only; fmax ignores a NaN operand.
double ec8_design(const Spectrum::Ec8Design& e, double t) {
  if (t <= e.tb) return e.ag * e.s * (kTwoThirds + (t / e.tb) * (2.5 / e.q - kTwoThirds));
  if (t <= e.tc) return e.ag * e.s * 2.5 / e.q;
  // The descents scale by the quotient 2.5/q, the plateau divides by q last.
  const double descent = e.ag * e.s * (2.5 / e.q);
  const double floor = e.beta * e.ag;
  if (t <= e.td) return std::fmax(descent * e.tc / t, floor);
  return std::fmax(descent * e.tc * e.td / (t * t), floor);
}

// q only floors the rising branch of the design spectrum.
double ps92_normalized(const Spectrum::Ps92& p, double t) {
  if (t <= p.tb) {
    const double rising = p.ra + t * (p.rm - p.ra) / p.tb;
    return p.design ? std::fmax(p.rm / p.q, rising) : rising;
  }
  if (t <= p.tc) return p.rm;
  if (!p.design) return t <= p.td ? p.rm * p.tc / t : (p.td / t) * ((p.tc / t) * p.rm);
  if (t <= p.td) return p.rm * std::pow(p.tc / t, kTwoThirds);
  return p.rm * std::pow(p.tc / p.td, kTwoThirds) * std::pow(p.td / t, kFiveThirds);
}

struct Ordinate {
  double t;
  double operator()(const Spectrum::Table& s) const { return table_sa(s, t); }
  double operator()(const Spectrum::Ec8Elastic& s) const { return ec8_elastic(s, code_period()); }
  double operator()(const Spectrum::Ec8Design& s) const { return ec8_design(s, code_period()); }
  double operator()(const Spectrum::Ps92& s) const { return s.ag * ps92_normalized(s, code_period()); }
  double code_period() const { return t > 0.0 ? t : 0.0; }  // negative and NaN read as 0
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

double Spectrum::sa(double t) const { return std::visit(Ordinate{t}, kind); }

double checked_sa(const Spectrum& spectrum, double t) {
  if (!std::isfinite(t)) throw SpectrumError(brq_model::fmt("Spectrum.sa: period t = {} is not finite", t));
  const double sa = spectrum.sa(t);
  if (!std::isfinite(sa))
    throw SpectrumError(brq_model::fmt("Spectrum.sa: the ordinate at period t = {} is not finite ({})", t, sa));
  return sa;
}

// The interpolation walks the points in order and clamps at both ends: a NaN or a step back in
// period would silently bracket the wrong segment.
Spectrum table_spectrum(std::vector<std::pair<double, double>> points) {
  for (std::size_t k = 0; k < points.size(); ++k) {
    const double t = points[k].first;
    if (!std::isfinite(t)) throw SpectrumError(brq_model::fmt("Spectrum.table: period {} at point {} is not finite", t, k));
    if (k > 0 && t < points[k - 1].first)
      throw SpectrumError(brq_model::fmt("Spectrum.table: periods must not decrease (point {} has period {} after {})",
                                         k, t, points[k - 1].first));
  }
  return Spectrum{Spectrum::Table{std::move(points)}};
}

std::optional<Ps92Site> ps92_site_params(std::string_view site) {
  while (!site.empty() && is_space(site.front())) site.remove_prefix(1);
  while (!site.empty() && is_space(site.back())) site.remove_suffix(1);
  if (site.size() != 2 || (site[0] != 'S' && site[0] != 's')) return std::nullopt;
  switch (site[1]) {
    case '0': return Ps92Site{0.15, 0.30, 2.67, 1.0, 2.5};
    case '1': return Ps92Site{0.20, 0.40, 3.20, 1.0, 2.5};
    case '2': return Ps92Site{0.30, 0.60, 3.85, 0.9, 2.25};
    case '3': return Ps92Site{0.45, 0.90, 4.44, 0.8, 2.0};
    default: return std::nullopt;
  }
}

}  // namespace brq_analysis::dynamics
