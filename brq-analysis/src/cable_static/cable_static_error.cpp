#include "brq_analysis/cable_static/cable_static_error.hpp"

#include "brq_model/number_text.hpp"

namespace brq_analysis::cable_static {
namespace {

using E = CableStaticError;
using brq_model::fmt;

struct Renderer {
  std::string operator()(const E::BadOptions& p) const {
    return fmt("bad cable-static options: {}", p.text);
  }
  std::string operator()(const E::NoCables&) const {
    return "model has no cable elements: use solve_static (the linear path) — the geometric-NL "
           "driver is not a silent linear fallback";
  }
  std::string operator()(const E::NotOneCase& p) const {
    return fmt("cable statics is nonlinear: exactly one combined load case is required (got {}; "
               "no superposition)",
               p.count);
  }
  std::string operator()(const E::FreeWithoutStiffness& p) const {
    return free_without_stiffness_text(p.node, p.component);
  }
  std::string operator()(const E::CableKernel& p) const {
    return fmt("cable element {}: {}", p.cable, p.error.what());
  }
  std::string operator()(const E::Analysis& p) const {
    return fmt("analysis layer failed: {}", p.error.what());
  }
  std::string operator()(const E::WarmStartLength& p) const {
    return fmt("warm-start displacement vector has length {} but the model has {} full DOFs (6 per "
               "node) — the state does not belong to this model",
               p.given, p.expected);
  }
  std::string operator()(const E::NoConvergence& p) const {
    return fmt("cable-static Newton: no convergence in substep {}/{} after {} iterations (residual "
               "{} > tol {}); try more substeps or check for a slack-degenerate (e.g. weightless "
               "compressed) cable",
               p.substep, p.substeps, p.iterations, brq_model::num_exp(p.residual, 3),
               brq_model::num_exp(p.tolerance, 3));
  }
};

}  // namespace

std::string free_without_stiffness_text(std::int64_t node, std::uint64_t component) {
  return fmt("node {} component {} is free but carries no stiffness source (no bar, no spring; "
             "cables carry no moment and no rotational stiffness) — block it with a support",
             node, component);
}

std::string CableStaticErrorKinds::render(const Payload& payload) { return std::visit(Renderer{}, payload); }

}  // namespace brq_analysis::cable_static
