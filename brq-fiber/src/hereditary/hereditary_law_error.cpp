// Message texts of the hysteretic-law errors.
#include "brq_fiber/hereditary/hereditary_law_error.hpp"

#include "brq_model/number_text.hpp"

namespace brq_fiber::hereditary {

namespace {

using E = HereditaryLawError;
// The name is the one the law functions pass, such as "fcd" or "eps", so the message points to the
// exact parameter.
std::string text(const E::NotFinite& d) { return brq_model::fmt("{} must be finite", d.name); }
// NotPositive covers zero, negative and NaN values alike, because the callers test !(x > 0).
std::string text(const E::NotPositive& d) { return brq_model::fmt("{} must be > 0", d.name); }
std::string text(const E::HardeningRatio&) { return "hardening ratio b = E_t/E must lie in [0, 1)"; }
std::string text(const E::EnvelopeStrains&) { return "eps_cu2 must not be below eps_c2"; }
// The rejected f_ck is echoed so the out-of-range value is visible.
std::string text(const E::FckRange& d) {
  return brq_model::fmt("f_ck = {} is outside the EN 1992-1-1 Table 3.1 range (0, 90 MPa]", d.fck);
}
std::string text(const E::StateKind&) {
  return "the supplied fibre state does not match the law (steel state vs concrete law or vice-versa)";
}
// A relayed message is returned verbatim, with no prefix.
std::string text(const E::Relayed& d) { return d.message; }

}  // namespace

// Same dispatch as every error kind: one text overload per alternative of Detail.
std::string HereditaryLawErrorKinds::render(const Detail& detail) {
  return std::visit([](const auto& d) { return text(d); }, detail);
}

}  // namespace brq_fiber::hereditary
