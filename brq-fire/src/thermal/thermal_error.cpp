// Message texts of the thermal errors.
#include "brq_fire/thermal/thermal_error.hpp"

#include "brq_model/number_text.hpp"

namespace brq_fire::thermal {

namespace {

using E = ThermalError;
// Each overload renders one ThermalError alternative, filling fmt's {} placeholders in argument
// order.
std::string text(const E::BcCount& d) {
  return brq_model::fmt("expected one boundary condition per polygon edge ({}), got {}", d.edges, d.conditions);
}
std::string text(const E::InvalidBc& d) {
  return brq_model::fmt("invalid boundary condition on edge {}: {}", d.edge, d.reason);
}
std::string text(const E::FieldLength& d) {
  return brq_model::fmt("temperature field has {} entries for a mesh of {} fibers", d.length, d.fibers);
}
std::string text(const E::BadTemperature& d) {
  return brq_model::fmt("temperature of fiber {} is non-finite or below absolute zero", d.fiber);
}
std::string text(const E::BadTimeStep&) { return "time step must be finite and > 0"; }
// Raised by ThermalSolver::step when the substep count reaches max_substeps with time still left.
std::string text(const E::TooManySubsteps& d) {
  return brq_model::fmt("CFL sub-stepping exceeded max_substeps = {}", d.limit);
}
// Raised by ThermalSolver::create for a conducting cell whose area is not positive.
std::string text(const E::BadCellArea& d) {
  return brq_model::fmt("fiber {} has area {} but exchanges heat through a facet (it must be > 0)", d.fiber,
                        d.area);
}
std::string text(const E::HistoryTooLarge& d) {
  return brq_model::fmt(
      "thermal history would store {} samples of {} fibers, more than 100000000 temperatures", d.samples,
      d.fibers);
}

// Relayed messages are passed through unchanged.
std::string text(const E::Relayed& d) { return d.message; }

}  // namespace

// std::visit picks the text overload for the held alternative; an alternative without one fails to
// compile.
std::string ThermalErrorKinds::render(const Detail& detail) {
  return std::visit([](const auto& d) { return text(d); }, detail);
}

}  // namespace brq_fire::thermal
