// Message texts of the fibre mesh errors.
#include "brq_fiber/mesh/mesh_error.hpp"

#include <string>

#include "brq_model/number_text.hpp"

namespace brq_fiber::mesh {

namespace {

using E = MeshError;
// One overload per alternative of Detail. text_of selects among them with std::visit, so each
// alternative needs an overload here to compile.
std::string text(const E::NoGerms&) { return "fiber mesh needs at least one germ"; }
std::string text(const E::NonFinite&) { return "non-finite coordinate or parameter"; }
std::string text(const E::Degenerate&) {
  return "section polygon is degenerate (fewer than 3 vertices, zero area, or a zero-length edge)";
}
std::string text(const E::NotCounterClockwise&) { return "section polygon must be counter-clockwise"; }
std::string text(const E::NotConvex&) { return "section polygon must be convex (decompose non-convex sections)"; }
std::string text(const E::GermOutside& d) {
  return brq_model::fmt("germ {} is outside or on the boundary of the section polygon", d.germ);
}
std::string text(const E::CoincidentGerms& d) {
  return brq_model::fmt("germs {} and {} (nearly) coincide", d.first, d.second);
}
std::string text(const E::TilingInvariant&) {
  return "Voronoi tiling invariant violated: Σ fiber areas ≠ section area (geometry bug)";
}
std::string text(const E::GridTooLarge& d) {
  return brq_model::fmt("germ spacing {} gives {} grid candidates, more than the limit of 1000000", d.spacing,
                        d.candidates);
}

// The message arrives already formed and is returned unchanged.
std::string text(const E::Relayed& d) { return d.message; }

}  // namespace

// Dispatches on whichever alternative the variant holds.
std::string MeshErrorKinds::text_of(const Detail& detail) {
  return std::visit([](const auto& d) { return text(d); }, detail);
}

}  // namespace brq_fiber::mesh
