/*
 * Turns each kind of suspension error into its message text. Renderer supplies one call operator
 * per payload alternative, and render dispatches on the payload through std::visit, so every
 * alternative needs an overload here or the visit will not compile. Payload fields are
 * interpolated with fmt, and the floating values in the convergence and lock messages go through
 * num_exp with 3.
 */
#include "brq_analysis/suspension/suspension_error.hpp"

#include "brq_model/number_text.hpp"

namespace brq_analysis::suspension {
namespace {

using E = SuspensionError;
using brq_model::fmt;

struct Renderer {
  std::string operator()(const E::BadOptions& p) const { return fmt("bad suspension options: {}", p.text); }
  std::string operator()(const E::NotCableTangent&) const {
    return "the tangent is not a cable-aware CableState snapshot — build it with "
           "TangentState::of_cable_state (a frame tangent would silently drop the cable coupling)";
  }
  std::string operator()(const E::FreeDofMismatch& p) const {
    // Both counts are taken from the payload as given; the message says only that they disagree.
    return fmt("the saved tangent has {} free DOFs but the model has {} — the tangent does not belong "
               "to this model",
               p.tangent, p.model);
  }
  std::string operator()(const E::PrescribedDisplacements&) const {
    return "the live increment case prescribes support displacements — not representable in the "
           "linearized one-solve surface; drive settlements through the staged "
           "(solve_cable_static_about / timeline) path";
  }
  std::string operator()(const E::EmptyTargets&) const {
    return "camber needs at least one (node, target) pair";
  }
  std::string operator()(const E::DuplicateNode& p) const {
    // `target` is the position in the target list, not a node id, matching the index that
    // check_request throws.
    return fmt("duplicate camber node at target index {}", p.target);
  }
  std::string operator()(const E::MissingNode& p) const {
    return fmt("camber target references missing node {}", p.node);
  }
  std::string operator()(const E::BlockedTarget& p) const {
    return fmt("camber target on node {}: its vertical translation is blocked by a support, so the "
               "profile there cannot respond to fabrication camber (zero sensitivity row — the target "
               "is out of reach)",
               p.node);
  }
  std::string operator()(const E::NotOneCase& p) const {
    return fmt("camber is defined for exactly one combined dead-load case (got {})", p.count);
  }
  std::string operator()(const E::EquilibriumFailed& p) const {
    // Only pass 0 gets the note, because camber is still zero at that pass and nothing has been
    // applied yet.
    const char* note = p.pass == 0 ? " (camber on an unconverged initial state is rejected)" : "";
    return fmt("dead-load equilibrium failed at camber pass {}{}: {}", p.pass, note, p.error.what());
  }
  std::string operator()(const E::FrameSolveFailed& p) const {
    return fmt("dead-load frame solve failed at camber pass {}: {}", p.pass, p.error.what());
  }
  std::string operator()(const E::TangentConsumer& p) const {
    return fmt("tangent consumer failed: {}", p.error.what());
  }
  std::string operator()(const E::NotConverged& p) const {
    // The pass count prints as is, while the deviation and tolerance go through num_exp.
    return fmt("camber fixed point: no convergence after {} passes (max deviation {} > tol {}; trace "
               "attached) — the hanger/cable coupling regime may need a Jacobian-based driver (module "
               "docs)",
               p.passes, brq_model::num_exp(p.max_deviation, 3), brq_model::num_exp(p.tolerance, 3));
  }
  std::string operator()(const E::CamberLocked& p) const {
    // The sensitivity shown is the σmin / max(σmax, 1) ratio computed in newton_change.
    return fmt("camber target on node {}: a cable fixes its level (camber sensitivity {}); change the cable "
               "lengths instead",
               p.node, brq_model::num_exp(p.sensitivity, 3));
  }
};

}  // namespace

std::string SuspensionErrorKinds::render(const Payload& payload) { return std::visit(Renderer{}, payload); }

}  // namespace brq_analysis::suspension
