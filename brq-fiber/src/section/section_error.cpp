// Message texts of the composite section errors.
#include "brq_fiber/section/section_error.hpp"

#include "brq_model/number_text.hpp"

namespace brq_fiber::section {

namespace {

using E = SectionError;
std::string text(const E::NoFibers&) { return "composite section needs at least one fiber"; }
std::string text(const E::BadFiber& d) {
  return brq_model::fmt("fiber {} has a non-finite input or a temperature at or below absolute zero", d.fiber);
}
std::string text(const E::NegativeArea& d) { return brq_model::fmt("fiber {} has a negative area", d.fiber); }
std::string text(const E::NegativeModulus& d) { return brq_model::fmt("fiber {} has a negative modulus", d.fiber); }
std::string text(const E::DeadSection&) { return "ES <= 0: every fiber is dead, the neutral fiber is undefined"; }
// The count given comes first in the message, then the mesh's fibre count.
std::string text(const E::FieldLength& d) {
  return brq_model::fmt("temperature field has {} entries for a mesh of {} fibers", d.given, d.expected);
}
std::string text(const E::Relayed& d) { return d.message; }

}  // namespace

std::string SectionErrorKinds::render(const Detail& detail) {
  return std::visit([](const auto& d) { return text(d); }, detail);
}

}  // namespace brq_fiber::section
