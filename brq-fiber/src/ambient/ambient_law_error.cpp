// Message texts of the ambient-law errors.
#include "brq_fiber/ambient/ambient_law_error.hpp"

#include "brq_model/number_text.hpp"

namespace brq_fiber::ambient {

namespace {

using E = AmbientLawError;
std::string text(const E::NotFinite& d) { return brq_model::fmt("{} must be finite", d.name); }
std::string text(const E::NotPositive& d) { return brq_model::fmt("{} must be > 0", d.name); }
std::string text(const E::FckRange& d) {
  return brq_model::fmt("f_ck = {} Pa is outside the EN 1992-1-1 Table 3.1 range (0, 90 MPa]", d.fck);
}
std::string text(const E::UltimateBelowYield&) { return "eps_u must exceed the yield strain f_y/E"; }
std::string text(const E::HardeningRatio&) { return "hardening ratio k = f_t/f_y must be > 1"; }
std::string text(const E::EpsUdAboveEpsUk&) {
  return "eps_ud must not exceed eps_uk (the inclined branch ends at eps_uk)";
}
std::string text(const E::SarginPole& d) {
  return brq_model::fmt(
      "Sargin denominator 1 + (k - 2)*eps_cu1/eps_c1 = {} must be > 0: the stress would divide by zero "
      "within the strain range (ecm too low for fcm and eps_c1)",
      d.denominator);
}

std::string text(const E::Relayed& d) { return d.message; }

}  // namespace

std::string AmbientLawErrorKinds::render(const Detail& detail) {
  return std::visit([](const auto& d) { return text(d); }, detail);
}

}  // namespace brq_fiber::ambient
