// Message texts of the material-nonlinear solve errors.
#include "brq_fiber/matnl/material_nl_error.hpp"

#include "brq_model/number_text.hpp"

namespace brq_fiber::matnl {

namespace {

using E = MaterialNlError;
using brq_model::fmt;

// One text overload per alternative of MaterialNlError's detail variant: render reaches each
// through std::visit and overload resolution, so a detail type with no overload here fails to
// compile instead of giving an empty message.
std::string text(const E::Options& d) { return fmt("bad material-NL options: {}", d.message); }
std::string text(const E::LoadCases& d) {
  // The count is the number of load cases the model carried, printed as given; the text states
  // that exactly one is required.
  return fmt("material-NL analysis is nonlinear: exactly one load case is required (got {}; no superposition)",
             d.count);
}
std::string text(const E::Cables&) {
  return "model carries cable elements: cables enter ONLY solve_cable_static (O3 composition charter, docs/21 "
         "s.5.4)";
}
std::string text(const E::Corotational&) {
  return "corot x material-NL composition is not in the v1 surface: the force-based element here is "
         "small-displacement (E12-class follow-up: EICR frame around the force-based core)";
}
std::string text(const E::StagedState&) {
  return "material NL on a phasing/staged working state is rejected: the holonomic (deformation-theory) element "
         "would discard the accumulated stage history";
}
std::string text(const E::UnknownBar& d) { return fmt("fiber spec references unknown bar {}", d.bar); }
std::string text(const E::DuplicateSpec& d) { return fmt("bar {} carries two fiber specs (one per bar)", d.bar); }
std::string text(const E::BarFeature& d) {
  return fmt("fiber bar {}: {} is not in the force-based v1 surface (keep the bar linear or lift the feature in a "
             "follow-up)",
             d.bar, d.feature);
}
std::string text(const E::Support& d) {
  return fmt("support at node {}: {} — material-NL v1 supports are RIGID only (elastoplastic SUPPORT caps live in "
             "solve_static_uplift_plastic)",
             d.node, d.feature);
}
std::string text(const E::LoadClass& d) {
  return fmt("load class {} is not supported by material-NL v1 (nodal forces only)", d.name);
}
std::string text(const E::FreeDof& d) {
  // The component is the DOF position within its node, 0 to 5, as NlSystem::build derives it from
  // p % 6 of the full index.
  return fmt("node {} component {} is free but no bar attaches to it — block it with a support", d.node,
             d.component);
}
// The element's own error text follows the bar id unchanged, so the frame layer's wording reaches
// the user.
std::string text(const E::Element& d) { return fmt("fiber bar {}: {}", d.bar, d.error.what()); }
std::string text(const E::AnalysisLayer& d) { return fmt("analysis layer failed: {}", d.text); }
std::string text(const E::NotConverged& d) {
  // The tolerance printed is the one the Newton driver passes, which can be the floor-raised value
  // from floor_verdict rather than the plain balance tolerance.
  return fmt("material-NL Newton: no convergence in substep {}/{} after {} iterations (residual {} > tol {}); the "
             "load may exceed the collapse mechanism — try more substeps",
             d.substep, d.substeps, d.iterations, brq_model::num_exp(d.residual, 3),
             brq_model::num_exp(d.tolerance, 3));
}

}  // namespace

// Dispatches on whichever alternative the variant holds; every alternative yields a std::string.
std::string MaterialNlErrorKinds::render(const Detail& detail) {
  return std::visit([](const auto& d) { return text(d); }, detail);
}

}  // namespace brq_fiber::matnl
