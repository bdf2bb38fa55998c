// The builder's records kept by id: lookups through the id -> position maps, puts and removals.
#include "brq_model/builder.hpp"

namespace brq_model {

namespace {

// Looks the id up through the map and turns the position it returns into a pointer into the
// vector, or null when the id is absent. A later put that grows the vector, or any removal, can
// leave that pointer dangling.
template <typename Record, typename Map>
Record* find_in(std::vector<Record>& records, Map& at, Id id) {
  const auto pos = at.find(records, id);
  return pos ? &records[*pos] : nullptr;
}

template <typename Record, typename Map>
Record& put_in(std::vector<Record>& records, Map& at, Id id, Record record) {
  // An id already present is overwritten in place and keeps its position. A new id is appended at
  // the end, so positions already in the map stay valid.
  if (const auto pos = at.find(records, id)) return records[*pos] = std::move(record);
  records.push_back(std::move(record));
  return records.back();
}

template <typename Record, typename Map>
bool remove_from(std::vector<Record>& records, Map& at, Id id) {
  // Returns false and changes nothing when the id is absent.
  const auto pos = at.find(records, id);
  if (!pos) return false;
  // The erase shifts every later record down one place. After it, positions held in the map are
  // stale until reset is called on the next line.
  records.erase(records.begin() + static_cast<std::ptrdiff_t>(*pos));
  at.reset();
  return true;
}

}  // namespace

Node* ModelBuilder::find_node(Id id) { return find_in(model.nodes, node_at_, id); }
Bar* ModelBuilder::find_bar(Id id) { return find_in(model.bars, bar_at_, id); }
Section* ModelBuilder::find_section(Id id) { return find_in(model.sections, section_at_, id); }
Material* ModelBuilder::find_material(Id id) { return find_in(model.materials, material_at_, id); }
// Supports are looked up by their node's id, not an id of their own, so a node has at most one
// support here.
Support* ModelBuilder::find_support(Id node) { return find_in(model.supports, support_at_, node); }

Node& ModelBuilder::put_node(Node node) { return put_in(model.nodes, node_at_, node.id, node); }
Bar& ModelBuilder::put_bar(Bar bar) { return put_in(model.bars, bar_at_, bar.id, std::move(bar)); }
Support& ModelBuilder::put_support(Support support) {
  return put_in(model.supports, support_at_, support.node, std::move(support));
}

// The kind word is only used in the IdRange error text. For example, "no id left after node 42"
// when the node ids have reached the largest value of Id.
Id ModelBuilder::next_free_node_id() { return node_at_.next_free(model.nodes).take("node"); }
Id ModelBuilder::next_free_bar_id() { return bar_at_.next_free(model.bars).take("bar"); }
Id ModelBuilder::next_free_section_id() { return section_at_.next_free(model.sections).take("section"); }
Id ModelBuilder::next_free_material_id() { return material_at_.next_free(model.materials).take("material"); }

bool ModelBuilder::remove_node(Id id) { return remove_from(model.nodes, node_at_, id); }
bool ModelBuilder::remove_bar(Id id) { return remove_from(model.bars, bar_at_, id); }
bool ModelBuilder::remove_support(Id node) { return remove_from(model.supports, support_at_, node); }

// Resets all five maps at once. Sections and materials have no removal in this file, so this is
// the only place their maps are reset here.
void ModelBuilder::reindex() {
  node_at_.reset();
  bar_at_.reset();
  section_at_.reset();
  material_at_.reset();
  support_at_.reset();
}

}  // namespace brq_model
