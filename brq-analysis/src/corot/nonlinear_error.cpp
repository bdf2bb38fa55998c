// Messages of the co-rotational analysis error.
#include "brq_analysis/corot/nonlinear_error.hpp"

#include "brq_model/number_text.hpp"

namespace brq_analysis::corot {
namespace {

using E = NonlinearError;
using brq_model::fmt;

// Past a limit point the load exceeds what the structure carries in load control: more substeps
// cannot help, a path trace or a limit-load search can. A substep whose residual met its tolerance
// found an equilibrium at its load (only the energy test held it back): no limit point stops it.
std::string advice(const E::NoConvergence& p) {
  // Plain advice is given when no pivot went negative, or when the residual met its tolerance and
  // only the energy test failed; only the remaining case, with the residual above tolerance and a
  // tangent that lost positive definiteness, is reported as a limit point.
  if (p.negative_pivots == 0 || p.residual <= p.tolerance) return "try more substeps";
  // The substep count as a double, so the load-factor bounds below divide in floating point rather
  // than as integers.
  const double steps = static_cast<double>(p.substeps);
  // Substep k of n runs from load factor (k−1)/n, the last one reached, to k/n. For example,
  // substep 3 of 4 gives the bounds 0.5 and 0.75. The pivot noun takes "s" for every count other
  // than one.
  return fmt("the load passes a limit point of the structure between load factor {}, the last reached, and {} "
             "(the tangent stiffness lost positive definiteness: {} negative pivot{}) \u2014 more substeps cannot "
             "help: trace the path past it with arc_length_trace, or find the limit load with ruin_load",
             static_cast<double>(p.substep - 1) / steps, static_cast<double>(p.substep) / steps, p.negative_pivots,
             p.negative_pivots == 1 ? "" : "s");
}

// One overload per payload alternative; std::visit in render picks the one that matches the
// payload's active type, so each kind of error has exactly one message here.
struct Renderer {
  std::string operator()(const E::BadOptions& p) const { return fmt("bad nonlinear options: {}", p.rule); }
  std::string operator()(const E::LoadCaseCount& p) const {
    return fmt("co-rotational analysis is nonlinear: exactly one load case is required (got {}; no "
               "superposition)",
               p.count);
  }
  std::string operator()(const E::VariableSection& p) const {
    return fmt("bar {} has a variable (VAR) section: corot v1 is prismatic-only (ADR-015; lifted last, "
               "NL-2.4)",
               p.bar);
  }
  std::string operator()(const E::CableElements&) const {
    return "model carries cable elements: cables enter ONLY solve_cable_static (E2, O3 composition "
           "charter); corot x catenary is a separate roadmap item";
  }
  std::string operator()(const E::NonRigidSupport& p) const {
    return fmt("support at node {}: {} \u2014 corot v1 supports are RIGID only (ADR-015)", p.node,
               p.description);
  }
  std::string operator()(const E::UnsupportedLoad& p) const {
    return fmt("load class {} is not supported by corot v1 (nodal forces only: linear fixed-end load "
               "vectors rotate with the element and need a corotated consistent treatment \u2014 a "
               "later NL-2.x lift)",
               p.load_class);
  }
  std::string operator()(const E::UnattachedDof& p) const {
    return fmt("node {} component {} is free but no bar attaches to it \u2014 the tangent would be "
               "structurally singular; block it with a support",
               p.node, p.component);
  }
  // The element's own CorotInvalid supplies the reason, and its message is appended after the bar.
  std::string operator()(const E::ElementFailure& p) const {
    return fmt("bar {} at an accepted Newton state: {}", p.bar, p.invalid.message());
  }
  std::string operator()(const E::Analysis& p) const { return fmt("analysis layer failed: {}", p.error.what()); }
  std::string operator()(const E::NoConvergence& p) const {
    using brq_model::num_exp;
    // The shared head is left open at "(residual ", and each branch below closes it with its own
    // comparison.
    const std::string head = fmt("corot Newton: no convergence in substep {}/{} after {} iterations (residual ",
                                 p.substep, p.substeps, p.iterations);
    // When the residual is within tolerance, the step energy is what kept the substep from
    // converging, so both tests are printed to show which one failed.
    if (p.residual <= p.tolerance)
      return head + fmt("{} <= tol {}, but step energy {} > tol {}); {}", num_exp(p.residual, 3),
                        num_exp(p.tolerance, 3), num_exp(p.energy, 3), num_exp(p.energy_tolerance, 3), advice(p));
    return head + fmt("{} > tol {}); {}", num_exp(p.residual, 3), num_exp(p.tolerance, 3), advice(p));
  }
  std::string operator()(const E::NonFiniteLoad& p) const {
    return fmt("node {} component {} carries a non-finite load ({}); every load value must be finite", p.node,
               p.component, brq_model::num_exp(p.value, 3));
  }
};

}  // namespace

// Turns whichever error kind the payload holds into its message.
std::string NonlinearErrorKinds::render(const Payload& payload) { return std::visit(Renderer{}, payload); }

}  // namespace brq_analysis::corot
