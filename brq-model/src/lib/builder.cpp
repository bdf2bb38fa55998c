// Appending records to a model with their ids, and the edits of bar soil beds.
#include "brq_model/builder.hpp"

#include "brq_model/model_error.hpp"
#include "brq_model/number_text.hpp"

namespace brq_model {

namespace {

// Turns find_bar's null result into an unknown_bar error carrying the requested id.
Bar& existing_bar(Bar* bar, Id id) {
  if (!bar) throw ModelError::unknown_bar(id);
  return *bar;
}

}  // namespace

// Each add_ method takes the next id from its own counter in next, naming the kind for take,
// stores the record with that id and returns the id.
Id ModelBuilder::add_node(Vec3 pos) {
  const Id id = next.node.take("node");
  model.nodes.push_back(Node{id, pos});
  return id;
}

Id ModelBuilder::add_material(Material material) {
  material.id = next.material.take("material");
  model.materials.push_back(std::move(material));
  return material.id;
}

Id ModelBuilder::add_section(SectionKind kind, std::optional<std::string> name) {
  const Id id = next.section.take("section");
  model.sections.push_back(Section{id, std::move(name), std::move(kind)});
  return id;
}

Id ModelBuilder::add_bar(Bar bar) {
  const Id id = next.bar.take("bar");
  bar.id = id;
  model.bars.push_back(std::move(bar));
  return id;
}

Id ModelBuilder::add_cable_element(CableElement cable) {
  cable.id = next.cable_element.take("cable element");
  model.cable_elements.push_back(cable);
  return cable.id;
}

// Returns the stored case itself so the caller can fill its loads in place.
LoadCase& ModelBuilder::add_load_case(std::optional<std::string> name) {
  const Id id = next.load_case.take("load case");
  model.load_cases.push_back(LoadCase{id, std::move(name), {}});
  return model.load_cases.back();
}

// Warping sections get no id and no check.
void ModelBuilder::add_warping_section(WarpingSection entry) { model.warping_sections.push_back(entry); }

// A nonzero angle must match every other nonzero angle already on the node; zero or absent angles
// fit any frame, so 30 then 0 is accepted and 30 then 45 throws.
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

// A uniform soil clears earlier zones, whereas set_bar_soil_zones leaves the uniform soil as it
// is.
void ModelBuilder::set_bar_soil(Id bar, SoilProps soil) {
  Bar& record = existing_bar(find_bar(bar), bar);
  record.soil = soil;
  record.soil_zones.clear();
}

void ModelBuilder::set_bar_soil_zones(Id bar, std::vector<SoilZone> zones) {
  existing_bar(find_bar(bar), bar).soil_zones = std::move(zones);
}

// Gives each blocked component the sign; unblocked components keep SupportUnilateral's defaults,
// and no rotated frame is set.
Support unilateral_support(Id node, Flags6 blocked, double sign) {
  SupportUnilateral unilateral;
  for (std::size_t c = 0; c < 6; ++c) {
    if (blocked[c]) unilateral.signs[c] = sign;
  }
  return Support{node, blocked, unilateral, std::nullopt};
}

}  // namespace brq_model
