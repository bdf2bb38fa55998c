// Texts of the model errors.
#include "brq_model/model_error.hpp"

#include "brq_model/number_text.hpp"

namespace brq_model {

using K = ModelError::Kind;

// Each factory pairs one Kind with a fixed message pattern, so callers can branch on the kind and
// show the text.
ModelError ModelError::bar_missing_node(Id bar, Id node) {
  return {K::BarMissingNode, fmt("bar {} references missing node {}", bar, node)};
}
ModelError ModelError::bar_missing_section(Id bar, Id section) {
  return {K::BarMissingSection, fmt("bar {} references missing section {}", bar, section)};
}
ModelError ModelError::bar_missing_material(Id bar, Id material) {
  return {K::BarMissingMaterial, fmt("bar {} references missing material {}", bar, material)};
}
ModelError ModelError::support_missing_node(Id node) {
  return {K::SupportMissingNode, fmt("support references missing node {}", node)};
}
// Missing nodes and missing bars in a load case share the LoadCaseMissingRef kind and differ only
// in the text, for example "load case 3 references missing node 12".
ModelError ModelError::load_case_missing_node(Id load_case, Id node) {
  return {K::LoadCaseMissingRef, fmt("load case {} references missing {}", load_case, fmt("node {}", node))};
}
ModelError ModelError::load_case_missing_bar(Id load_case, Id bar) {
  return {K::LoadCaseMissingRef, fmt("load case {} references missing {}", load_case, fmt("bar {}", bar))};
}
// kind_word is placed into the text as given, for example "duplicate bar id 4".
ModelError ModelError::duplicate(std::string_view kind_word, Id id) {
  return {K::Duplicate, fmt("duplicate {} id {}", kind_word, id)};
}
ModelError ModelError::zero_length_bar(Id bar) { return {K::ZeroLengthBar, fmt("bar {} has zero length", bar)}; }
ModelError ModelError::section(Id section, std::string_view message) {
  return {K::Section, fmt("section {}: {}", section, message)};
}
ModelError ModelError::material(Id material, std::string_view message) {
  return {K::Material, fmt("material {}: {}", material, message)};
}
ModelError ModelError::unsupported(std::string_view message) {
  return {K::Unsupported, fmt("unsupported feature: {}", message)};
}
ModelError ModelError::cable_missing_node(Id cable, Id node) {
  return {K::CableMissingNode, fmt("cable element {} references missing node {}", cable, node)};
}
ModelError ModelError::cable_element(Id cable, std::string_view message) {
  return {K::CableElement, fmt("cable element {}: {}", cable, message)};
}
// The only factory here that takes no arguments; its message is fixed.
ModelError ModelError::no_translational_restraint() {
  return {K::NoTranslationalRestraint,
          "no support or Winkler foundation restrains any translation: the structure has a rigid-body "
          "translation mode (singular stiffness)"};
}
// earlier is the angle already recorded for the node and angle is the conflicting one, printed in
// that order.
ModelError ModelError::support_frame_conflict(Id node, double earlier, double angle) {
  return {K::SupportFrameConflict,
          fmt("node {}: conflicting support rot_alpha ({} vs {}); a node has a single support frame", node, earlier,
              angle)};
}
// UnknownBar carries only the bar id, with no context about where the bar was referenced.
ModelError ModelError::unknown_bar(Id bar) { return {K::UnknownBar, fmt("unknown bar {}", bar)}; }

}  // namespace brq_model
