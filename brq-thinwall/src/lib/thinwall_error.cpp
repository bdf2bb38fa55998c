// Message texts of the thin-walled section errors.
#include "brq_thinwall/thinwall_error.hpp"

#include "brq_model/number_text.hpp"

namespace brq_thinwall {

namespace {

using E = ThinWallError;
using brq_model::fmt;
// One text overload for each Detail alternative; the visit in text_of picks among them by the
// alternative's type.
std::string text(const E::NonFiniteInput& d) { return fmt("non-finite input: {}", d.label); }
std::string text(const E::MissingNode& d) { return fmt("branch {} references missing node {}", d.branch, d.node); }
std::string text(const E::MissingBranch& d) { return fmt("cell {} references missing branch {}", d.cell, d.branch); }
std::string text(const E::BadThickness& d) {
  return fmt("branch {} has non-positive thickness {}", d.branch, d.thickness);
}
std::string text(const E::ZeroLength& d) { return fmt("branch {} has zero length", d.branch); }
// NoBranches, SingularTorsion and TooFewVertices carry no fields, so their texts are fixed.
std::string text(const E::NoBranches&) { return "wall graph has no branches"; }
std::string text(const E::OpenCell& d) { return fmt("cell {} does not close", d.cell); }
// The area shown may be negative, for a loop traced the other way, or not finite.
std::string text(const E::CellArea& d) { return fmt("cell {} has non-positive enclosed area {}", d.cell, d.area); }
std::string text(const E::SingularTorsion&) { return "multi-cell torsion system is singular"; }
std::string text(const E::NonFiniteResal& d) { return fmt("non-finite Resal quantity: {}", d.label); }
std::string text(const E::TooFewVertices&) { return "polygon exterior has fewer than three vertices"; }
std::string text(const E::NetArea& d) { return fmt("polygon encloses non-positive net area {}", d.area); }
std::string text(const E::VoidOutside& d) { return fmt("polygon void {} is not strictly inside the exterior", d.void_index); }
std::string text(const E::SelfIntersecting& d) { return fmt("polygon {} intersects itself", d.boundary); }
std::string text(const E::VoidsOverlap& d) { return fmt("polygon voids {} and {} overlap", d.first, d.second); }
// The limit printed is the constant, not a field of the detail.
std::string text(const E::TooManyBranches& d) {
  return fmt("wall graph with cells has {} branches (at most {})", d.branches, kMaxCellGraphBranches);
}

// The generic lambda calls the text overload that matches the held alternative.
std::string text_of(const E::Detail& detail) {
  return std::visit([](const auto& d) { return text(d); }, detail);
}

}  // namespace

// The message is built once at construction and handed to std::runtime_error, which returns it
// from what().
ThinWallError::ThinWallError(const Detail& detail) : std::runtime_error(text_of(detail)) {}

}  // namespace brq_thinwall
