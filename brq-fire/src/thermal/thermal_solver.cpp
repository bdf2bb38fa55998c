// Explicit conduction with sub-stepping. Interior facets conduct through two half-distance
// resistances in series; a boundary facet through the protection and the germ-to-edge distance;
// a gas face adds convection and radiation to the gas at a surface temperature found by Newton.
#include "brq_fire/thermal/thermal_solver.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "brq_fire/thermal/thermal_error.hpp"
#include "brq_model/number_text.hpp"

namespace brq_fire::thermal {

namespace {

// Because valid temperatures lie strictly above -273 °C, every converted temperature is positive.
constexpr double kelvin = 273.0;  // °C to K as the solver has always used it
constexpr double stefan_boltzmann = 5.67e-8;

bool valid_temperature(double t) { return std::isfinite(t) && t > -273.0; }
bool valid_resistance(double r) { return std::isfinite(r) && r >= 0.0; }

// Returns the text of the first failing rule for a Wall or Gas condition, or null when the
// condition is valid; other kinds have nothing to check.
const char* invalid_reason(const EdgeBc& bc) {
  if (const auto* w = std::get_if<Wall>(&bc)) {
    if (!valid_temperature(w->t_surface_c)) return "wall temperature must be finite and above absolute zero";
    if (!valid_resistance(w->resistance)) return "protection resistance must be finite and >= 0";
  } else if (const auto* g = std::get_if<Gas>(&bc)) {
    if (!valid_temperature(g->t_gas_c)) return "gas temperature must be finite and above absolute zero";
    if (!(std::isfinite(g->alpha_conv) && g->alpha_conv >= 0.0)) return "convection coefficient must be finite and >= 0";
    // No isfinite test is needed here, because a NaN emissivity fails both comparisons.
    if (!(g->emissivity >= 0.0 && g->emissivity <= 1.0)) return "resultant emissivity must be in [0, 1]";
    if (!valid_resistance(g->resistance)) return "protection resistance must be finite and >= 0";
  }
  return nullptr;
}

// Protection resistance of a conducting edge; false for an adiabatic one.
bool edge_resistance(const EdgeBc& bc, double& r) {
  // Wall and Gas edges report their protection resistance through r; every other kind is
  // adiabatic.
  if (const auto* w = std::get_if<Wall>(&bc)) {
    r = w->resistance;
    return true;
  }
  if (const auto* g = std::get_if<Gas>(&bc)) {
    r = g->resistance;
    return true;
  }
  return false;
}

// Example: length 0.01, distance 0.02 and λ of 1.6 and 0.8 give a resistance of 0.01/1.6 +
// 0.01/0.8 = 0.01875 and a conductance of 0.01/0.01875 ≈ 0.533.
double interior_conductance(const brq_fiber::mesh::InteriorFacet& f, std::span<const double> lambda) {
  return f.length / ((f.distance / 2.0) / lambda[f.i] + (f.distance / 2.0) / lambda[f.j]);
}

}  // namespace

// Solves the surface balance α(Tg − p) + εσ(Tg⁴ − p⁴) = (p − Tc)/h, gathered as m·p + εσ·p⁴ = n.
// The linear guess n/m is exact without radiation. Otherwise Newton runs at most 200 steps and
// stops once a step falls below 1e-15 of |p|; the 1e-300 floor keeps the bound positive when p is
// zero.
double gas_surface_kelvin(double t_gas_k, double t_cell_k, double alpha, double emissivity, double h_resistance) {
  const double es = emissivity * stefan_boltzmann;
  const double m = alpha + 1.0 / h_resistance;
  const double n = alpha * t_gas_k + es * t_gas_k * t_gas_k * t_gas_k * t_gas_k + t_cell_k / h_resistance;
  double p = n / m;
  if (es == 0.0) return p;
  for (int iteration = 0; iteration < 200; ++iteration) {
    const double f = m * p + es * p * p * p * p - n;
    const double delta = f / (m + 4.0 * es * p * p * p);
    p -= delta;
    if (std::abs(delta) <= 1e-15 * std::max(std::abs(p), 1e-300)) break;
  }
  return p;
}

// Checks, in order, that there is one condition per polygon edge, that each condition's values are
// valid, and that every conducting cell has positive area, then builds the solver.
ThermalSolver ThermalSolver::create(const brq_fiber::mesh::FiberMesh& mesh,
                                    const brq_fiber::material::FireMaterial& material, std::vector<EdgeBc> edge_bcs) {
  if (edge_bcs.size() != mesh.polygon.size()) {
    throw ThermalError(ThermalError::BcCount{mesh.polygon.size(), edge_bcs.size()});
  }
  for (std::size_t e = 0; e < edge_bcs.size(); ++e) {
    if (const char* reason = invalid_reason(edge_bcs[e])) throw ThermalError(ThermalError::InvalidBc{e, reason});
  }
  // A cell without area would divide its heat inflow by zero.
  std::vector<bool> conducts(mesh.areas.size(), false);
  // A cell conducts if it touches an interior facet or a boundary facet of a Wall or Gas edge;
  // adiabatic facets leave it unmarked.
  for (const auto& f : mesh.interior_facets) conducts[f.i] = conducts[f.j] = true;
  double r = 0.0;
  for (const auto& f : mesh.boundary_facets) {
    if (edge_resistance(edge_bcs[f.edge], r)) conducts[f.cell] = true;
  }
  for (std::size_t c = 0; c < conducts.size(); ++c) {
    if (conducts[c] && !(mesh.areas[c] > 0.0)) throw ThermalError(ThermalError::BadCellArea{c, mesh.areas[c]});
  }
  return ThermalSolver(mesh, material, std::move(edge_bcs));
}

void ThermalSolver::check_field(std::span<const double> temps) const {
  if (temps.size() != mesh_->areas.size()) {
    throw ThermalError(ThermalError::FieldLength{mesh_->areas.size(), temps.size()});
  }
  for (std::size_t c = 0; c < temps.size(); ++c) {
    if (!valid_temperature(temps[c])) throw ThermalError(ThermalError::BadTemperature{c});
  }
}

// Sums each cell's interior and boundary conductances into g, then takes the smallest capacity/g
// over the cells that conduct, times cfl_safety. When no cell conducts the result is infinite, so
// step covers dt in a single substep. Example: density·specific heat = 2.16e6 and area 1e-4 give a
// capacity of 216; with g = 0.5 the limit is 432 before scaling.
double ThermalSolver::stable_dt_into(std::span<const double> temps, std::span<const double> lambda,
                                     std::vector<double>& g) const {
  g.assign(temps.size(), 0.0);
  for (const auto& f : mesh_->interior_facets) {
    const double k = interior_conductance(f, lambda);
    g[f.i] += k;
    g[f.j] += k;
  }
  double r = 0.0;
  for (const auto& f : mesh_->boundary_facets) {
    if (edge_resistance(edge_bcs_[f.edge], r)) g[f.cell] += f.length / (r + f.distance / lambda[f.cell]);
  }
  double smallest = std::numeric_limits<double>::infinity();
  for (std::size_t c = 0; c < g.size(); ++c) {
    if (!(g[c] > 0.0)) continue;
    const double capacity = material_->density(temps[c]) * material_->specific_heat(temps[c]) * mesh_->areas[c];
    smallest = std::min(smallest, capacity / g[c]);
  }
  return cfl_safety * smallest;
}

// Allocates its own conductance buffer; callers must already have checked the field.
double ThermalSolver::stable_dt_unchecked(std::span<const double> temps, std::span<const double> lambda) const {
  std::vector<double> g;
  return stable_dt_into(temps, lambda, g);
}

// Checks the field and evaluates the conductivity at each cell's temperature before computing the
// bound.
double ThermalSolver::stable_dt(std::span<const double> temps) const {
  check_field(temps);
  std::vector<double> lambda(temps.size());
  for (std::size_t c = 0; c < temps.size(); ++c) lambda[c] = material_->conductivity(temps[c]);
  return stable_dt_unchecked(temps, lambda);
}

// Gathers every facet's heat flow into q from the field as it stood at the start of the substep,
// then advances each cell by an explicit Euler step. Interior flow is positive into cell i when
// cell j is hotter.
void ThermalSolver::substep(std::span<double> t, double h, const std::vector<double>& lambda,
                            std::vector<double>& q) const {
  std::fill(q.begin(), q.end(), 0.0);
  for (const auto& f : mesh_->interior_facets) {
    const double flow = (t[f.j] - t[f.i]) * interior_conductance(f, lambda);
    q[f.i] += flow;
    q[f.j] -= flow;
  }
  for (const auto& f : mesh_->boundary_facets) {
    const EdgeBc& bc = edge_bcs_[f.edge];
    if (const auto* w = std::get_if<Wall>(&bc)) {
      q[f.cell] += f.length * (w->t_surface_c - t[f.cell]) / (w->resistance + f.distance / lambda[f.cell]);
    } else if (const auto* g = std::get_if<Gas>(&bc)) {
      const double hr = g->resistance + f.distance / lambda[f.cell];
      const double ts = gas_surface_kelvin(g->t_gas_c + kelvin, t[f.cell] + kelvin, g->alpha_conv, g->emissivity, hr);
      // The surface temperature comes back in kelvin and is converted to °C before taking the
      // difference.
      q[f.cell] += f.length * (ts - kelvin - t[f.cell]) / hr;
    }
  }
  for (std::size_t c = 0; c < t.size(); ++c) {
    // Skipping zero inflow also keeps non-conducting cells, whose area may be zero, out of the
    // division.
    if (q[c] == 0.0) continue;
    t[c] += h * q[c] / (material_->density(t[c]) * material_->specific_heat(t[c]) * mesh_->areas[c]);
  }
}

// Validates dt, cfl_safety and the field, then advances a copy in substeps no longer than the
// stability bound, refreshing the conductivities each time. The last substep takes exactly the
// remaining time.
StepReport ThermalSolver::step(std::span<double> temps, double dt) const {
  if (!(std::isfinite(dt) && dt > 0.0)) throw ThermalError(ThermalError::BadTimeStep{});
  if (!(cfl_safety > 0.0 && cfl_safety <= 1.0)) {
    throw std::logic_error(brq_model::fmt("cfl_safety must be in (0, 1], got {}", cfl_safety));
  }
  check_field(temps);
  // Sub-steps run on a copy: a failure midway leaves the caller's field as it was.
  std::vector<double> work(temps.begin(), temps.end());
  std::vector<double> lambda(work.size()), g(work.size()), q(work.size());
  // smallest_substep starts infinite; dt > 0 ensures that at least one substep replaces it.
  StepReport report{0, std::numeric_limits<double>::infinity()};
  double remaining = dt;
  while (remaining > 0.0) {
    // Reaching max_substeps with time left throws; when max_substeps is zero, the first pass
    // already throws.
    if (report.substeps == max_substeps) throw ThermalError(ThermalError::TooManySubsteps{max_substeps});
    for (std::size_t c = 0; c < work.size(); ++c) lambda[c] = material_->conductivity(work[c]);
    const double h = std::min(remaining, stable_dt_into(work, lambda, g));
    substep(work, h, lambda, q);
    report.smallest_substep = std::min(report.smallest_substep, h);
    remaining -= h;
    ++report.substeps;
  }
  std::copy(work.begin(), work.end(), temps.begin());
  return report;
}

}  // namespace brq_fire::thermal
