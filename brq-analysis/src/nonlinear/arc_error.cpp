// Messages of the arc-length error.
#include "brq_analysis/nonlinear/arc_length.hpp"

#include "brq_model/number_text.hpp"

namespace brq_analysis::nonlinear {
namespace {

using E = ArcError;
using brq_model::fmt;
using brq_model::num_exp;

// Names the failing bar, the point where it failed (predicted or corrected) and the element's own
// message.
std::string failed_element(const corot::EvalFailure& e, const char* point) {
  return fmt("bar {} failed at the {} point: {}", e.bar, point, e.invalid.message());
}

// How the last attempt of a failed step ended: the last residual it formed against its tolerance,
// and the element that failed at its next point; or, where it formed none, why.
std::string last_attempt(const ArcStepFailure& f) {
  // An attempt with no residual either failed at its predicted point or had a predictor direction
  // that was non-finite or zero.
  if (!f.evaluated) {
    if (f.element_failure) return "no iteration: " + failed_element(*f.element_failure, "predicted");
    return "no iteration: the tangent gives no finite load direction";
  }
  // The residual and tolerance are the last ones formed, each passed to num_exp with 3.
  std::string text =
      fmt("{} iterations, residual {} > tol {}", f.iterations, num_exp(f.residual, 3), num_exp(f.tol, 3));
  if (f.element_failure) text += ", then " + failed_element(*f.element_failure, "corrected");
  return text;
}

// Has one overload per payload alternative; std::visit will not compile if one is missing.
struct Renderer {
  std::string operator()(const E::BadOptions& p) const { return fmt("bad arc-length options: {}", p.rule); }
  std::string operator()(const E::Corot& p) const { return fmt("arc-length trace (corot surface): {}", p.error.what()); }
  std::string operator()(const E::ZeroLoadDirection&) const {
    return "arc-length trace: the load case assembles to a zero free-DOF vector \u2014 there is no load direction "
           "to scale";
  }
  std::string operator()(const E::NotPositiveDefiniteAtStart& p) const {
    return fmt("arc-length trace: the tangent at zero load is not positive-definite ({} negative pivots) \u2014 "
               "path-following needs a stable start",
               p.negative_pivots);
  }
  std::string operator()(const E::StepFailed& p) const {
    const ArcStepFailure& f = *p.failure;
    // This flag is set when the step converged but the tangent at the new point could not be
    // factored, so the message reports a converged point, not a failure to converge.
    if (f.singular_tangent)
      return fmt("arc-length trace: step {} converged after {} cuts (Delta l = {}, {} iterations, residual {} <= tol "
                 "{}) at a point whose tangent is exactly singular (zero pivot); {} converged points retained",
                 f.step, f.cuts, num_exp(f.delta_l, 3), f.iterations, num_exp(f.residual, 3), num_exp(f.tol, 3),
                 f.trace.points.size());
    return fmt("arc-length trace: step {} failed after {} cuts (last attempt: Delta l = {}, {}); {} converged points "
               "retained",
               f.step, f.cuts, num_exp(f.delta_l, 3), last_attempt(f), f.trace.points.size());
  }
};

}  // namespace

// Produces the text for whichever alternative the payload holds.
std::string ArcErrorKinds::render(const Payload& payload) { return std::visit(Renderer{}, payload); }

}  // namespace brq_analysis::nonlinear
