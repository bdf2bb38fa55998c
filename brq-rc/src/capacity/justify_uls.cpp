// The ULS justification row: utilization = |action| / |capacity on the action's ray|.
#include <cmath>

#include "brq_rc/capacity.hpp"
#include "brq_rc/rc_error.hpp"

namespace brq_rc::capacity {

Justification justify_uls(const ConcreteSection& section, std::span<const Rebar> rebars, const SectionAction& action) {
  // a is the squared norm of the action. A zero action skips the capacity search and gives u = 0
  // and margin 1.
  const double a = action.n * action.n + action.my * action.my + action.mz * action.mz;
  double u = 0.0;
  if (a != 0.0) {
    const SectionAction r = ultimate_capacity(section, rebars, action);
    const double c = r.n * r.n + r.my * r.my + r.mz * r.mz;
    // With a zero capacity the ratio would divide by zero, so it is reported as a failed bracket.
    if (c == 0.0) throw RcError(RcError::NoBracket{});
    // The capacity lies on the action's ray, so the ratio of norms is the utilization; action
    // (100, 0, 0) against capacity (400, 0, 0) gives u = 0.25.
    u = std::sqrt(a) / std::sqrt(c);
  }
  const double margin = 1.0 - u;
  // Written as !(margin >= 0) so that a NaN margin also counts as failed.
  return {"ULS interaction utilization (N,My,Mz)", "", "EN 1992-1-1 §6.1", u, margin, !(margin >= 0.0)};
}

}  // namespace brq_rc::capacity
