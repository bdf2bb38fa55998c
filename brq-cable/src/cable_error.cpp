// Message texts of the catenary kernel's refusals.
#include "brq_cable/cable_error.hpp"

#include "brq_model/number_text.hpp"

namespace brq_cable {

using brq_model::fmt;

// Each factory pairs a Kind with its formatted text; the tests compare the whole text, so any
// change of wording must be matched there.
CableError CableError::non_finite(const std::string& input_name) {
  return {Kind::NonFinite, fmt("non-finite cable input: {}", input_name)};
}

CableError CableError::bad_ea(double value) {
  return {Kind::BadEa, fmt("cable EA must be > 0 (got {})", value)};
}

CableError CableError::bad_l0(double value) {
  return {Kind::BadL0, fmt("cable L0 must be > 0 (got {})", value)};
}

CableError CableError::bad_weight(double value) {
  return {Kind::BadWeight, fmt("cable weight per length must be >= 0 (got {})", value)};
}

CableError CableError::vertical_chord(double horizontal, double scale) {
  return {Kind::VerticalChord,
          fmt("vertical cable chord (horizontal projection {} vs scale {}): the (H,V) catenary "
              "parameterization degenerates; vertical hangers are not supported by this kernel "
              "(E10a follow-up)",
              horizontal, scale)};
}

// The 0.05 is printed as a literal and must agree with the 1.05 stretch limit of the solver, which
// is not derived from it.
CableError CableError::overstretched(double chord, double admissible) {
  return {Kind::Overstretched,
          fmt("chord length {} exceeds the stretched cable length admissible within the "
              "linear-elastic model ({} at {} mean strain)",
              chord, admissible, 0.05)};
}

CableError CableError::weightless_slack(double chord, double l0) {
  return {Kind::WeightlessSlack,
          fmt("weightless cable with chord {} <= L0 {}: zero tension, indeterminate geometry",
              chord, l0)};
}

// The caller passes the solver name and the steps taken, e.g. "catenary-newton did not converge
// within 0 iterations" when the starting state already fails.
CableError CableError::no_convergence(const std::string& solver, std::uint64_t iterations) {
  return {Kind::NoConvergence, fmt("{} did not converge within {} iterations", solver, iterations)};
}

CableError CableError::bracket_failed(double lower_l0, double upper_l0) {
  return {Kind::BracketFailed,
          fmt("tension control could not bracket the taut-branch root on L0 in [{}, {}]: target "
              "tension above the elastic cap or below the self-weight floor",
              lower_l0, upper_l0)};
}

// Also raised for a non-positive H in the length solve and in the surrogate, so those refusals
// carry the tension-control wording too.
CableError CableError::bad_target(double value) {
  return {Kind::BadTarget, fmt("tension-control target must be > 0 (got {})", value)};
}

}  // namespace brq_cable
