// Message texts of the reinforced-concrete errors.
#include "brq_rc/rc_error.hpp"

#include "brq_model/number_text.hpp"

namespace brq_rc {

namespace {

using E = RcError;
using brq_model::fmt;
// Each overload turns one variant into its message, with fmt filling the braces in order.
std::string text(const E::NonFiniteRebar& d) { return fmt("non-finite rebar input: {}", d.field); }
std::string text(const E::RebarArea& d) { return fmt("rebar {} has non-positive area", d.bar); }
std::string text(const E::RebarFyk& d) { return fmt("rebar {} has non-positive fyk", d.bar); }
std::string text(const E::EmptyLayout&) { return "rebar layout has no bars"; }
std::string text(const E::NonFiniteAction& d) { return fmt("non-finite section action component: {}", d.component); }
std::string text(const E::LawParameter& d) {
  return fmt("sigma-epsilon law parameter {} must be finite and > 0", d.name);
}
std::string text(const E::MalformedFibre& d) { return fmt("concrete fibre {} is malformed: {}", d.fibre, d.reason); }
std::string text(const E::SingularTangent&) {
  return "degenerate section: the sup-tangent matrix is singular (cannot resist one of N/My/Mz)";
}
std::string text(const E::NotConverged& d) {
  return fmt("section-state solve did not converge after {} iterations (target outside the section capacity)",
             d.iterations);
}
std::string text(const E::NoUltimateStrain&) {
  return "capacity requested on a concrete law with no ultimate strain (need a parabola-rectangle law with "
         "eps_cu2/eps_c2)";
}
// The same detail is also raised for a zero capacity in justify_uls and a zero concrete area in
// min_steel, hence the mention of an empty section.
std::string text(const E::NoBracket&) {
  return "interaction-surface radial search could not bracket the capacity (empty section, or no depth along the "
         "loading direction)";
}

// The count 100 is written out in the text and matches kAngleIterations in turn_to_ray.hpp;
// changing one without the other makes the message wrong.
std::string text(const E::OffRay& d) {
  return fmt("ULS capacity: the capacity moment stays {} of its norm across the action after 100 angle steps",
             brq_model::num_exp(d.across_ratio, 3));
}
std::string text(const E::GridTooLarge& d) {
  // The limit is printed from kMaxFibres, so the message follows the constant.
  return fmt("concrete grid of {} x {} fibres exceeds the limit of {}", d.ny, d.nz, kMaxFibres);
}
std::string text(const E::RowTooLarge& d) {
  return fmt("rebar row of {} bars exceeds the limit of {}", d.count, kMaxFibres);
}

// The visit picks the overload for the held variant, so a variant added to Detail without a text
// overload does not compile.
std::string text_of(const E::Detail& detail) {
  return std::visit([](const auto& d) { return text(d); }, detail);
}

}  // namespace

// The message is built once, at construction, and what() returns it.
RcError::RcError(const Detail& detail) : std::runtime_error(text_of(detail)) {}

}  // namespace brq_rc
