/*
 * Turns each FormFindingError payload into its message text. Renderer has one call operator per
 * payload alternative, and render dispatches on the active alternative with std::visit, so every
 * alternative needs a matching operator. Counts and ids are inserted with fmt, while ratios,
 * deviations and tolerances go through num_exp with a fixed number of digits.
 */
#include "brq_analysis/form_finding/form_finding_error.hpp"

#include "brq_model/number_text.hpp"

namespace brq_analysis::form_finding {
namespace {

using brq_model::fmt;
using brq_model::num_exp;
using E = FormFindingError;

struct Renderer {
  std::string operator()(const E::BadOptions& p) const { return fmt("bad form-finding options: {}", p.text); }
  std::string operator()(const E::NoUnknowns&) const { return "form finding needs at least one unknown"; }
  std::string operator()(const E::NoTargets&) const { return "form finding needs at least one target"; }
  std::string operator()(const E::InitLength& p) const {
    return fmt("init has {} values for {} unknowns (must match)", p.given, p.unknowns);
  }
  std::string operator()(const E::MissingCable& p) const {
    return fmt("unknown references missing cable element {}", p.cable);
  }
  std::string operator()(const E::MissingBar& p) const { return fmt("unknown references missing bar {}", p.bar); }
  std::string operator()(const E::DuplicateUnknown& p) const { return fmt("duplicate unknown at index {}", p.index); }
  std::string operator()(const E::MissingNode& p) const { return fmt("target references missing node {}", p.node); }
  std::string operator()(const E::BadComponent& p) const {
    return fmt("target on node {} component {}: only translations 0..3 are targetable", p.node, p.component);
  }
  std::string operator()(const E::DuplicateTarget& p) const { return fmt("duplicate target at index {}", p.index); }
  std::string operator()(const E::InitOutOfRange& p) const {
    return fmt("initial value {} at unknown index {} out of range (cable L0 must be finite and > 0; bar delta finite)",
               p.value, p.index);
  }
  // Raised whenever targets are fewer than unknowns; no minimum-norm choice is made among the many
  // solutions.
  std::string operator()(const E::Underdetermined& p) const {
    return fmt("{} unknowns but only {} targets: the unstrained-length set is indeterminate (no minimum-norm "
               "default; add targets or drop unknowns)",
               p.unknowns, p.targets);
  }
  std::string operator()(const E::Overdetermined& p) const {
    return fmt("{} targets for {} unknowns: over-determined \u2014 set least_squares = true to opt in (docs/21 "
               "s.5.2 #19)",
               p.targets, p.unknowns);
  }
  // The ratio is printed with 3 digits and the threshold with 1.
  std::string operator()(const E::RankDeficient& p) const {
    return fmt("deviation Jacobian is rank-deficient (sigma_min/sigma_max = {} < {}): redundant targets or an "
               "indeterminate unknown set (e.g. a target on a blocked DOF)",
               num_exp(p.ratio, 3), num_exp(p.threshold, 1));
  }
  std::string operator()(const E::DenseCap& p) const {
    return fmt("{} targets x {} unknowns exceeds the dense Gauss-Newton cap ({})", p.targets, p.unknowns, p.cap);
  }
  std::string operator()(const E::SvdNoConvergence& p) const {
    return fmt("Jacobi SVD did not converge in {} sweeps", p.sweeps);
  }
  // Equilibrium and Tangent wrap a nested error whose what() text follows the prefix and carries
  // the details.
  std::string operator()(const E::Equilibrium& p) const {
    return fmt("equilibrium solve failed: {}", std::string(p.error.what()));
  }
  std::string operator()(const E::Tangent& p) const {
    return fmt("tangent assembly/solve failed: {}", std::string(p.error.what()));
  }
  std::string operator()(const E::UelmStage1& p) const {
    return fmt("UELM stage-1 segment {}: {}", p.segment, std::string(p.error.what()));
  }
  std::string operator()(const E::UelmLayout& p) const { return fmt("bad UELM layout: {}", p.text); }
  // The payload carries the deviation trace, but only the iteration count, last maximum deviation
  // and tolerance are printed.
  std::string operator()(const E::NoConvergence& p) const {
    return fmt("form finding: no convergence after {} iterations (max deviation {} > tol {}; trace attached)",
               p.iterations, num_exp(p.max_deviation, 3), num_exp(p.tolerance, 3));
  }
};

}  // namespace

// Each call builds a stateless Renderer; the operator chosen depends only on which alternative the
// payload holds.
std::string FormFindingErrorKinds::render(const Payload& payload) { return std::visit(Renderer{}, payload); }

}  // namespace brq_analysis::form_finding
