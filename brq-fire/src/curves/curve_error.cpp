// Message texts of the exposure-curve errors.
#include "brq_fire/curves/curve_error.hpp"

#include <string>

#include "brq_model/number_text.hpp"

namespace brq_fire::curves {

namespace {

using E = CurveError;
std::string text(const E::NoKnots&) { return "a user exposure table needs at least one knot"; }
// The index is the zero-based position of the knot in the vector passed to the table.
std::string text(const E::BadKnot& d) { return brq_model::fmt("exposure table knot {} is non-finite", d.knot); }
std::string text(const E::NotIncreasing& d) {
  return brq_model::fmt("exposure table time at knot {} is not strictly increasing", d.knot);
}
std::string text(const E::BadConvection& d) {
  return brq_model::fmt("convection coefficient {} must be finite and >= 0", d.alpha_c);
}
std::string text(const E::BadConstant& d) {
  return brq_model::fmt("constant temperature {} must be finite and above absolute zero", d.temperature);
}

// Relayed text is passed through unchanged.
std::string text(const E::Relayed& d) { return d.message; }

}  // namespace

// std::visit picks the text overload that matches the held alternative, so every Detail
// alternative needs one for this to compile.
std::string CurveErrorKinds::render(const Detail& detail) {
  return std::visit([](const auto& d) { return text(d); }, detail);
}

}  // namespace brq_fire::curves
