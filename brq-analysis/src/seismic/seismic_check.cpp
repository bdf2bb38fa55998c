// The per-step seismic checks: the peak scan, the ductility and residual-displacement checks, their
// report rows and error texts.
#include "brq_analysis/seismic/seismic_check.hpp"

#include <algorithm>
#include <cmath>

#include "brq_analysis/output/fmt_f64.hpp"
#include "brq_model/number_text.hpp"

namespace brq_analysis::seismic_check {
namespace {

// Runs per-step seismic checks on a time-history response and builds their report rows. Every
// input is checked before any result is formed, and each problem throws a SeismicCheckError made
// by one of the named factories. Ductility demand is the peak absolute sample divided by a yield
// datum and is compared with a user-supplied capacity. The residual check takes the final
// displacement sample; residual_displacement_settled also needs the final velocity to be small
// against the peak velocity. Each check becomes two report rows: a plain demand row, then a
// capacity row built by check_row that alone carries the verdict, the margin and the jra_note
// citation.
output::ReportRow check_row(std::string quantity, double value, std::string unit, std::string entity, bool failed,
                            double margin) {
  output::ReportRow row = output::ReportRow::quantity_row(std::move(quantity), std::move(unit), std::move(entity), value);
  row.citation = jra_note();
  row.verdict = failed ? output::Verdict::Fail : output::Verdict::Pass;
  row.margin = margin;
  return row;
}

}  // namespace

// This text goes into every capacity row through check_row, so each verdict row cites the same
// source of capacities.
std::string jra_note() {
  return "NOTE: JRA Part V capacity (ductility mu_a = delta_ls2/(alpha*delta_y); residual allowable delta_Ra) - "
         "primary datum not held (docs/24 s7.4); user-supplied per the D-7 no-default rule. Demand is computed from "
         "the F4 time-history response.";
}

SeismicCheckError SeismicCheckError::empty_history(const std::string& quantity) {
  return {Kind::EmptyHistory, brq_model::fmt("seismic check: empty {} history - not a time-history result (a per-step "
                                             "check needs at least one response step)",
                                             quantity)};
}

SeismicCheckError SeismicCheckError::non_positive_yield(const std::string& quantity, double value) {
  return {Kind::NonPositiveYield, brq_model::fmt("seismic check: {} yield datum must be > 0 (got {}); mu = "
                                                 "response/yield is undefined for a non-positive yield",
                                                 quantity, value)};
}

SeismicCheckError SeismicCheckError::capacity_not_supplied(const std::string& capacity, double value) {
  return {Kind::CapacityNotSupplied,
          brq_model::fmt("seismic check: capacity '{}' must be a finite positive value (got {}) - the JRA Part V "
                         "capacity primary datum is not held (docs/24 s7.4); supply it explicitly (the D-7 "
                         "no-default rule)",
                         capacity, value)};
}

SeismicCheckError SeismicCheckError::non_finite_sample(const std::string& quantity, std::uint64_t step) {
  return {Kind::NonFiniteSample,
          brq_model::fmt("seismic check: non-finite {} sample at step {} - a poisoned response cannot be checked",
                         quantity, step)};
}

SeismicCheckError SeismicCheckError::not_settled(double ratio, double tol) {
  return {Kind::NotSettled,
          brq_model::fmt("seismic check: residual displacement not settled - final speed is {} of the peak (> tol "
                         "{}); the history was truncated mid-oscillation, so the final offset is not the permanent "
                         "residual (extend the history or relax tol)",
                         brq_model::num_fixed(ratio, 3), tol)};
}

SeismicCheckError SeismicCheckError::length_mismatch(std::uint64_t displacements, std::uint64_t velocities) {
  return {Kind::LengthMismatch,
          brq_model::fmt("seismic check: displacement history ({}) and velocity history ({}) differ in length - they "
                         "must be the paired output of one time integration",
                         displacements, velocities)};
}

const char* quantity_name(Quantity quantity) {
  return quantity == Quantity::Displacement ? "displacement" : "curvature";
}

namespace {

// Walks the history once and throws on an empty span or on a non-finite magnitude, naming its
// step. The strict > keeps the first of equal peaks: {1, -3, 3} gives abs 3 at step 1.
Peak peak_scan(std::span<const double> history, const char* quantity) {
  if (history.empty()) throw SeismicCheckError::empty_history(quantity);
  Peak peak;
  for (std::size_t i = 0; i < history.size(); ++i) {
    const double magnitude = std::fabs(history[i]);
    if (!std::isfinite(magnitude)) throw SeismicCheckError::non_finite_sample(quantity, i);
    if (magnitude > peak.abs) peak = {magnitude, i};
  }
  return peak;
}

void require_yield(double yield_value, const char* quantity) {
  // The negated form rejects zero, negative, infinite and NaN yields alike, because NaN fails both
  // tests.
  if (!(std::isfinite(yield_value) && yield_value > 0.0)) throw SeismicCheckError::non_positive_yield(quantity, yield_value);
}

void require_capacity(double value, const char* name) {
  if (!(std::isfinite(value) && value > 0.0)) throw SeismicCheckError::capacity_not_supplied(name, value);
}

// Only the last sample is read and checked, so non-finite values earlier in the history pass here
// unnoticed.
double final_sample(std::span<const double> history) {
  if (history.empty()) throw SeismicCheckError::empty_history("displacement");
  const double last = history.back();
  if (!std::isfinite(last)) throw SeismicCheckError::non_finite_sample("displacement", history.size() - 1);
  return last;
}

}  // namespace

Demand ductility_demand(std::span<const double> history, double yield_value, Quantity quantity) {
  const char* name = quantity_name(quantity);
  // The yield is checked before the scan, so a bad yield is reported even when the history is
  // empty.
  require_yield(yield_value, name);
  const Peak peak = peak_scan(history, name);
  // Example: peak |0.03| with yield 0.01 gives mu = 3.
  return {peak.abs / yield_value, peak};
}

DuctilityCheck ductility_check(std::span<const double> history, double yield_value, double mu_capacity,
                               Quantity quantity) {
  require_capacity(mu_capacity, "mu_a");
  const Demand demand = ductility_demand(history, yield_value, quantity);
  // The margin is 1 - mu/mu_a: mu 3 against mu_a 4 gives 0.25, and a failing check gives a
  // negative margin. failed is !(mu_a >= mu), so mu equal to mu_a passes.
  return {demand.peak.abs, demand.peak.step, yield_value, demand.mu, mu_capacity, 1.0 - demand.mu / mu_capacity,
          !(mu_capacity >= demand.mu)};
}

double residual_displacement(std::span<const double> history) { return final_sample(history); }

ResidualCheck residual_displacement_check(std::span<const double> history, double delta_ra) {
  require_capacity(delta_ra, "delta_Ra");
  const double residual = final_sample(history);
  const double magnitude = std::fabs(residual);
  // The residual keeps its sign in the row, but its magnitude is what gets compared: -0.02 against
  // delta_Ra 0.05 gives margin 0.6 and a pass.
  return {residual, delta_ra, 1.0 - magnitude / delta_ra, !(delta_ra >= magnitude)};
}

double residual_displacement_settled(std::span<const double> displacements, std::span<const double> velocities,
                                     double tol) {
  if (displacements.empty()) throw SeismicCheckError::empty_history("displacement");
  if (displacements.size() != velocities.size()) {
    throw SeismicCheckError::length_mismatch(displacements.size(), velocities.size());
  }
  // A tolerance of zero is allowed here, unlike a capacity, and a bad one reuses the
  // capacity_not_supplied error naming "tol".
  if (!(std::isfinite(tol) && tol >= 0.0)) throw SeismicCheckError::capacity_not_supplied("tol", tol);
  double v_max = 0.0;
  // Every velocity sample is scanned for finiteness and for the peak speed, but only the final
  // displacement is checked.
  for (std::size_t i = 0; i < velocities.size(); ++i) {
    if (!std::isfinite(velocities[i])) throw SeismicCheckError::non_finite_sample("velocity", i);
    v_max = std::max(v_max, std::fabs(velocities[i]));
  }
  const double residual = final_sample(displacements);
  // A peak speed of zero means the history never moved, so the ratio would be 0/0; the residual is
  // then taken as settled.
  if (v_max != 0.0) {
    // Example: final speed 0.1 against peak 2 gives a ratio of 0.05, which passes with tol 0.1. A
    // NaN ratio also fails, because of the negated test.
    const double ratio = std::fabs(velocities.back()) / v_max;
    if (!(ratio <= tol)) throw SeismicCheckError::not_settled(ratio, tol);
  }
  return residual;
}

std::vector<output::ReportRow> ductility_check_rows(const DuctilityCheck& check, const std::string& entity) {
  // The demand row's entity records where the peak happened, so the reader can find the governing
  // step.
  std::string demand_entity =
      brq_model::fmt("{}, peak |delta| = {} @ step {}", entity, output::fmt_f64(check.peak_abs), check.peak_step);
  return {output::ReportRow::quantity_row("mu (ductility demand)", "", std::move(demand_entity), check.mu),
          check_row("mu_a (capacity)", check.mu_capacity, "", entity, check.failed, check.margin)};
}

std::vector<output::ReportRow> residual_check_rows(const ResidualCheck& check, const std::string& entity,
                                                   const std::string& unit) {
  return {output::ReportRow::quantity_row("delta_R (residual displacement)", unit, entity, check.residual),
          check_row("delta_Ra (allowable)", check.allowable, unit, entity, check.failed, check.margin)};
}

}  // namespace brq_analysis::seismic_check
