/*
 * Turns optimiser errors into readable messages. Renderer has one overload per payload
 * alternative, and render dispatches to it with std::visit. ConstraintRef::text labels each
 * constraint by kind and index for the infeasibility list.
 */
#include "brq_analysis/reglage/optim_error.hpp"

#include "brq_model/number_text.hpp"

namespace brq_analysis::reglage::optim {
namespace {

using brq_model::fmt;
using brq_model::num_exp;
using E = OptimError;

struct Renderer {
  std::string operator()(const E::Infeasible& p) const {
    std::string text = "infeasible constraint set; offending: ";
    for (std::size_t i = 0; i < p.rows.size(); ++i) {
      if (i > 0) text += ", ";
      // Rows are joined with commas, giving for example "target 3 (equality), unknown 0 (lower
      // bound)".
      text += p.rows[i].text();
    }
    return text;
  }
  std::string operator()(const E::PivotCap& p) const {
    return fmt("{}: pivot cap hit after {} iterations", p.text, p.iterations);
  }
  std::string operator()(const E::SingularKkt& p) const { return fmt("singular KKT system in {}", p.text); }
  std::string operator()(const E::KktViolated& p) const {
    return fmt("KKT invariant violated at the candidate solution: {} residual {} > {} (solver bug \u2014 hard "
               "error by construction)",
               p.check, num_exp(p.residual, 3), num_exp(p.tolerance, 1));
  }
};

}  // namespace

std::string ConstraintRef::text() const {
  switch (kind) {
    case Kind::TargetEquality: return fmt("target {} (equality)", index);
    case Kind::TargetUpper: return fmt("target {} (upper range side)", index);
    case Kind::TargetLower: return fmt("target {} (lower range side)", index);
    case Kind::UnknownUpper: return fmt("unknown {} (upper bound)", index);
    case Kind::UnknownLower: return fmt("unknown {} (lower bound)", index);
  }
  // Reached when kind matches none of the cases above, which yields an empty label.
  return {};
}

std::string OptimErrorKinds::render(const Payload& payload) { return std::visit(Renderer{}, payload); }

}  // namespace brq_analysis::reglage::optim
