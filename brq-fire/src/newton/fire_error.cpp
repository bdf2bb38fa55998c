// Message texts of the fire solve errors.
#include "brq_fire/newton/fire_error.hpp"

#include "brq_model/number_text.hpp"

namespace brq_fire::newton {

namespace {

using brq_model::fmt;
using E = FireError;
// Each overload renders one FireError alternative; fmt fills the {} placeholders in argument
// order.
std::string text(const E::CaseCount& d) {
  return fmt("fire analysis is nonlinear: exactly one combined load case is required (got {})", d.cases);
}
std::string text(const E::CablesPresent& d) {
  return fmt("model carries {} cable element(s): fire with active cables is rejected until a steel-cable hot "
             "constitutive law exists (docs/21 s.5.4 rule 6)",
             d.cables);
}
// Also raised when the bar exists but its section or material id is not found.
std::string text(const E::UnknownBar& d) { return fmt("fire bar {} does not exist in the model", d.bar); }
std::string text(const E::DuplicateBar& d) { return fmt("bar {} appears twice in the fire set", d.bar); }
std::string text(const E::VariableSection& d) { return fmt("fire bar {} must have a constant cold section", d.bar); }
std::string text(const E::FieldLength& d) {
  return fmt("fire bar {}: temperature field has {} entries for a mesh of {} fibers", d.bar, d.length, d.fibers);
}
std::string text(const E::BadFiberTemperature& d) {
  return fmt("fire bar {}: fiber {} temperature is non-finite or below absolute zero", d.bar, d.fiber);
}
std::string text(const E::BadRebarTemperature& d) {
  return fmt("fire bar {}: reinforcement fibre {} temperature is non-finite or below absolute zero", d.bar, d.rebar);
}
// Raised by check_thermal_loads for a Thermal load in the single case that targets a heated bar.
std::string text(const E::ThermalLoadOnFireBar& d) {
  return fmt("fire bar {}: a Load::Thermal in the combined case targets this fire bar; the fire loop replaces its "
             "material (alpha_temp: None) so the cold thermal load would be silently zeroed — declare the combined "
             "mechanical loads only and let the fiber temperature field carry the thermal action",
             d.bar);
}
std::string text(const E::FoundationOnFireBar& d) {
  return fmt("fire bar {} rests on a Winkler foundation: its axis follows the hot centroid through rigid end "
             "offsets, which a foundation does not allow",
             d.bar);
}
// The reason string from check_options is appended unchanged.
std::string text(const E::BadOptions& d) { return "bad Newton options: " + d.reason; }
std::string text(const E::SectionIntegration& d) {
  return fmt("fire bar {}: section integration failed: {}", d.bar, d.section_error);
}
// Raised when HotSection::rigid fails, either on secants during condensation or at recovery.
std::string text(const E::SingularRigidity& d) { return fmt("fire bar {}: hot bending rigidity is singular", d.bar); }
// Relays the text of the analysis error caught around the static solve.
std::string text(const E::Kernel& d) { return "linear kernel failed: " + d.analysis_error; }
// The misfit is the worst ratio to tolerance that worst_test found, printed through num_exp with 3
// as its second argument.
std::string text(const E::NoConvergence& d) {
  return fmt("fire Newton loop: no convergence in {} iterations (worst bar {}: {} misfit {} times its tolerance)",
             d.max_iterations, d.bar, d.test, brq_model::num_exp(d.misfit, 3));
}
// Raised when the kernel's force list has no entry at the bar's model position, or when that entry
// belongs to another bar.
std::string text(const E::MissingForces& d) {
  return fmt("kernel returned no forces for fire bar {} (internal)", d.bar);
}

}  // namespace

// std::visit calls the text overload that matches the held alternative, so every Detail
// alternative needs one here or the call does not compile.
std::string FireErrorKinds::render(const Detail& detail) {
  return std::visit([](const auto& d) { return text(d); }, detail);
}

}  // namespace brq_fire::newton
