// Messages of the second-order and buckling-bisection error.
#include "brq_analysis/nonlinear/second_order.hpp"

#include <cmath>

#include "brq_model/number_text.hpp"

namespace brq_analysis::nonlinear {
namespace {

using E = SecondOrderError;
using brq_model::fmt;
using brq_model::num_exp;

// std::visit in render needs one overload per SecondOrderError payload alternative, so a new
// alternative needs a new operator here.
struct Renderer {
  std::string operator()(const E::BadOptions& p) const { return fmt("bad second-order options: {}", p.rule); }
  std::string operator()(const E::CaseOutOfRange& p) const {
    return fmt("second-order: {} load case {} out of range (model has {})", p.role, p.position, p.count);
  }
  std::string operator()(const E::Unsupported& p) const {
    return fmt("second-order: {} cannot be represented by the geometric assembly (hard reject, docs/21 "
               "s.5.4 charter); lifted by {}",
               p.what, p.lifted_by);
  }
  // With zero axial force in every bar, KG is zero, and scaling the variable case by any λ leaves
  // the stiffness unchanged.
  std::string operator()(const E::ZeroAxialVariable& p) const {
    return fmt("lambda-bisection: variable load case {} produces zero axial force in every bar \u2014 there "
               "is no geometric stiffness to scale (NOTE: the legacy solver substitutes a uniform unit "
               "compression here; brasquel rejects by design \u2014 pass an explicit non-zero reference case)",
               p.position);
  }
  std::string operator()(const E::NotPositiveDefinite& p) const {
    // Without a constant case, the failure is in K alone at λ = 0. With one, it is in K − KG of
    // that case's axial forces.
    if (!p.constant_case) return "lambda-bisection: stiffness matrix not positive-definite at lambda = 0";
    return fmt("lambda-bisection: K \u2212 KG(constant case {}) is not positive-definite \u2014 the structure "
               "is already unstable under the constant state alone",
               *p.constant_case);
  }
  std::string operator()(const E::NoInertiaFlip& p) const {
    return fmt("lambda-bisection: no inertia flip below lambda_max = {} \u2014 this load direction does not "
               "buckle (e.g. an all-tension variable state)",
               num_exp(p.lambda_max, 3));
  }
  std::string operator()(const E::Indefinite& p) const {
    return fmt("second-order: tangent K_e \u2212 KG(N) went indefinite at iteration {} ({} negative pivots) "
               "\u2014 the load exceeds the critical load of the current axial state; reduce the load or run a "
               "buckling analysis for the critical multiplier",
               p.iteration, p.negative_pivots);
  }
  std::string operator()(const E::NotConverged& p) const {
    // Each trace entry is a pair of the iteration's rel_du and rel_res. An empty trace is reported
    // as NaN for both instead of reading past an empty vector.
    const double nan = std::nan("");
    const double du = p.trace.empty() ? nan : p.trace.back().first;
    const double res = p.trace.empty() ? nan : p.trace.back().second;
    return fmt("second-order P-Delta iteration: no convergence after {} iterations (last rel_du {} vs tol {}, "
               "last rel_res {} vs tol {})",
               p.iterations, num_exp(du, 3), num_exp(p.tol_rel_du, 3), num_exp(res, 3), num_exp(p.tol_rel_res, 3));
  }
  // The lower layer's own message is embedded after the prefix.
  std::string operator()(const E::Analysis& p) const { return fmt("analysis layer failed: {}", p.error.what()); }
};

}  // namespace

// Each payload alternative is rendered by its matching Renderer overload.
std::string SecondOrderErrorKinds::render(const Payload& payload) { return std::visit(Renderer{}, payload); }

}  // namespace brq_analysis::nonlinear
