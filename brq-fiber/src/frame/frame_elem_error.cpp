// Message texts of the frame-element errors.
#include "brq_fiber/frame/frame_elem_error.hpp"

#include "brq_model/number_text.hpp"

namespace brq_fiber::frame {

namespace {

using E = FrameElemError;
using brq_model::fmt;

// The message relayed from the input check follows a fixed prefix, so each caller's own wording
// reaches the user unchanged.
std::string text(const E::BadInput& d) { return fmt("bad frame-element input: {}", d.message); }
// The nested section error's what() supplies the whole detail; this adds only the prefix.
std::string text(const E::Section& d) { return fmt("fiber section: {}", d.error.what()); }
// This variant carries no data, so the text is fixed.
std::string text(const E::SingularFlexibility&) {
  return "elastic basic flexibility is singular: a deformation mode has no flexibility source (a "
         "concentrated/hinge rule needs BOTH shear rigidities gasy and gasz — the complementary bending mode is "
         "otherwise rigid)";
}
// Only the iteration count is reported; the text names both causes, because a force target past
// the section capacity and a low cap look the same here.
std::string text(const E::NotConverged& d) {
  return fmt("force-based element state determination did not converge after {} iterations (basic deformation "
             "beyond the section capacity — collapse — or cap too small)",
             d.iterations);
}

}  // namespace

// std::visit calls the text overload that matches the active alternative; adding an alternative to
// Detail without an overload above fails to compile.
std::string FrameElemErrorKinds::render(const Detail& detail) {
  return std::visit([](const auto& d) { return text(d); }, detail);
}

}  // namespace brq_fiber::frame
