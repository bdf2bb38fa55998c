// Appending records to a model with their ids, and the edits of bar soil beds.
#include "brq_model/builder.hpp"

#include "brq_model/model_error.hpp"
#include "brq_model/number_text.hpp"

namespace brq_model {

namespace {

Bar& existing_bar(Bar* bar, Id id) {
  if (!bar) throw ModelError::unknown_bar(id);
  return *bar;
}

}  // namespace

Id ModelBuilder::add_node(Vec3 pos) {
  model.nodes.push_back(Node{next.node, pos});
  return next.node++;
}

Id ModelBuilder::add_material(Material material) {
  material.id = next.material;
  model.materials.push_back(std::move(material));
  return next.material++;
}

Id ModelBuilder::add_section(SectionKind kind, std::optional<std::string> name) {
  model.sections.push_back(Section{next.section, std::move(name), std::move(kind)});
  return next.section++;
}

Id ModelBuilder::add_bar(Bar bar) {
  bar.id = next.bar;
  model.bars.push_back(std::move(bar));
  return next.bar++;
}

Id ModelBuilder::add_cable_element(CableElement cable) {
  cable.id = next.cable_element;
  model.cable_elements.push_back(cable);
  return next.cable_element++;
}

LoadCase& ModelBuilder::add_load_case(std::optional<std::string> name) {
  model.load_cases.push_back(LoadCase{next.load_case, std::move(name), {}});
  ++next.load_case;
  return model.load_cases.back();
}

void ModelBuilder::add_warping_section(WarpingSection entry) { model.warping_sections.push_back(entry); }

void ModelBuilder::check_support_frame(Id node, OptF rot_alpha) const {
  const double angle = rot_alpha.value_or(0.0);
  if (angle == 0.0) return;
  for (const Support& existing : model.supports) {
    if (existing.node != node || !existing.rot_alpha) continue;
    const double other = *existing.rot_alpha;
    if (other != 0.0 && other != angle) throw ModelError::support_frame_conflict(node, other, angle);
  }
}

void ModelBuilder::add_support(Support support) {
  check_support_frame(support.node, support.rot_alpha);
  model.supports.push_back(std::move(support));
}

void ModelBuilder::set_bar_soil(Id bar, SoilProps soil) {
  Bar& record = existing_bar(find_bar(bar), bar);
  record.soil = soil;
  record.soil_zones.clear();
}

void ModelBuilder::set_bar_soil_zones(Id bar, std::vector<SoilZone> zones) {
  existing_bar(find_bar(bar), bar).soil_zones = std::move(zones);
}

Support unilateral_support(Id node, Flags6 blocked, double sign) {
  SupportUnilateral unilateral;
  for (std::size_t c = 0; c < 6; ++c) {
    if (blocked[c]) unilateral.signs[c] = sign;
  }
  return Support{node, blocked, unilateral, std::nullopt};
}

}  // namespace brq_model
