// The isolation devices: parameter checks, the bilinear loop, the strain-table interpolation.
#include "brq_analysis/seismic/isolation.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "brq_model/number_text.hpp"

namespace brq_analysis::seismic_isolation {
namespace {

void require(bool ok, const char* rule) {
  if (!ok) throw IsolationError::required_parameter(rule);
}

bool finite_positive(double x) { return std::isfinite(x) && x > 0.0; }

}  // namespace

IsolationError IsolationError::required_parameter(const std::string& rule) {
  return {Kind::RequiredParameter, "seismic-isolation device: required parameter " + rule};
}

IsolationError IsolationError::strain_out_of_range(double gamma, double gamma_min, double gamma_max) {
  return {Kind::StrainOutOfRange,
          brq_model::fmt("HDR strain γ={} is outside the supplied G(γ)/ξ(γ) table range [{}, {}]: supply a table "
                         "covering the design strain (no silent extrapolation of a fitted rubber law)",
                         gamma, gamma_min, gamma_max)};
}

IsolationError IsolationError::full_nl_coupling(const std::string& device) {
  return {Kind::FullNlCoupling,
          brq_model::fmt(
              "full nonlinear coupling of the {} device tangent into the Newmark/Newton corrector is not wired in "
              "v1: the device stiffness changing the system tangent at each yield event within a step needs the "
              "per-step Newton corrector (the same material-NL-in-Newton boundary cara_special_dynamic_reject "
              "names). v1 wires the equivalent-linear (k_eff, ξ_eff) device for the LINEAR time_integrate path and "
              "the standalone exact bilinear hysteresis evaluator (BilinearLrb::history); use those.",
              device)};
}

BilinearLrb BilinearLrb::make(double k1, double k2, double qd) {
  require(std::isfinite(k2) && k2 >= 0.0, "k2 (post-yield stiffness) must be finite and >= 0");
  require(std::isfinite(k1) && k1 > k2, "k1 (elastic stiffness) must be finite and > k2");
  require(finite_positive(qd), "Qd (characteristic strength) must be finite and > 0");
  return BilinearLrb{k1, k2, qd};
}

BilinearLrb BilinearLrb::from_yield(double k2, double fy, double dy) {
  require(finite_positive(dy), "dy (yield displacement) must be finite and > 0");
  require(finite_positive(fy), "Fy (yield force) must be finite and > 0");
  return make(fy / dy, k2, fy - k2 * dy);
}

LrbHistory BilinearLrb::history(std::span<const double> displacements, std::optional<double> q0) const {
  LrbHistory out;
  if (displacements.empty()) return out;
  out.forces.reserve(displacements.size());
  out.hysteretic.reserve(displacements.size());
  double q = std::clamp(q0.value_or(0.0), -qd, qd);
  out.forces.push_back(q + k2 * displacements[0]);
  out.hysteretic.push_back(q);
  for (std::size_t i = 1; i < displacements.size(); ++i) {
    const double step = displacements[i] - displacements[i - 1];
    q += (k1 - k2) * step;
    if (q > qd)
      q = qd;
    else if (q < -qd)
      q = -qd;
    const double force = k2 * displacements[i] + q;
    out.loop_area += step * (out.forces.back() + force) / 2.0;
    out.forces.push_back(force);
    out.hysteretic.push_back(q);
  }
  return out;
}

Hdr Hdr::make(std::vector<StrainRow> table, double area, double tr) {
  require(finite_positive(area), "A (bonded plan area) must be finite and > 0");
  require(finite_positive(tr), "Tr (total rubber thickness) must be finite and > 0");
  require(!table.empty(), "G(γ)/ξ(γ) strain table is empty (supply manufacturer / EN 15129 points)");
  double previous = -std::numeric_limits<double>::infinity();
  for (const StrainRow& row : table) {
    require(std::isfinite(row.gamma) && row.gamma >= 0.0, "strain table γ must be finite and >= 0");
    require(row.gamma > previous, "strain table γ must be strictly ascending");
    require(finite_positive(row.g), "strain table G(γ) must be finite and > 0");
    require(std::isfinite(row.xi) && row.xi >= 0.0 && row.xi < 1.0, "strain table ξ(γ) must be finite and in [0, 1)");
    previous = row.gamma;
  }
  return Hdr(std::move(table), area, tr);
}

double Hdr::at_strain(double gamma, double StrainRow::*field) const {
  const double first = table_.front().gamma, last = table_.back().gamma;
  if (!(gamma >= first && gamma <= last)) throw IsolationError::strain_out_of_range(gamma, first, last);
  for (std::size_t j = 0; j + 1 < table_.size(); ++j) {
    const StrainRow& a = table_[j];
    const StrainRow& b = table_[j + 1];
    if (a.gamma <= gamma && gamma <= b.gamma) {
      if (std::fabs(b.gamma - a.gamma) < std::numeric_limits<double>::min()) return a.*field;
      return a.*field + (gamma - a.gamma) / (b.gamma - a.gamma) * (b.*field - a.*field);
    }
  }
  return table_.front().*field;  // one row: γ equals its strain
}

double Hdr::g_at(double gamma) const { return at_strain(gamma, &StrainRow::g); }

double Hdr::xi_at(double gamma) const { return at_strain(gamma, &StrainRow::xi); }

double Hdr::k_eff(double d) const {
  require(finite_positive(d), "D (design displacement) for HDR k_eff must be finite and > 0");
  return g_at(d / tr_) * area_ / tr_;
}

double Hdr::xi_eff(double d) const {
  require(finite_positive(d), "D (design displacement) for HDR xi_eff must be finite and > 0");
  return xi_at(d / tr_);
}

}  // namespace brq_analysis::seismic_isolation
