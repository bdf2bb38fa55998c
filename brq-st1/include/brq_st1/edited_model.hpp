// The converter's model builder, remembering which records the commands may have edited since it
// was last asked, so that what an analysis read is compared only where an edit lands.
#pragma once

#include <cstddef>
#include <set>
#include <utility>

#include "brq_model/builder.hpp"

namespace brq_st1::builder {

// Ids of the records that may have changed: every record handed out to be changed, every record
// put, every section or material appended, and the sections and materials a block replaced.
struct ModelEdits {
  std::set<brq_model::Id> nodes, bars, supports, sections, materials;  // supports by node
  bool empty() const {
    return nodes.empty() && bars.empty() && supports.empty() && sections.empty() && materials.empty();
  }
};

// Writes to nodes, bars and supports go through the lookups and puts below; sections and
// materials are appended to the model's lists, and a block that erases one and appends its
// replacement says so with replaced_section / replaced_material. The base class's own lookups
// (ModelBuilder::find_bar, ...) record nothing: they serve readers that change nothing.
class EditedModel : public brq_model::ModelBuilder {
 public:
  using ModelBuilder::ModelBuilder;

  using Id = brq_model::Id;
  brq_model::Node* find_node(Id id) { edits_.nodes.insert(id); return ModelBuilder::find_node(id); }
  brq_model::Bar* find_bar(Id id) { edits_.bars.insert(id); return ModelBuilder::find_bar(id); }
  brq_model::Section* find_section(Id id) { edits_.sections.insert(id); return ModelBuilder::find_section(id); }
  brq_model::Material* find_material(Id id) { edits_.materials.insert(id); return ModelBuilder::find_material(id); }
  brq_model::Support* find_support(Id node) { edits_.supports.insert(node); return ModelBuilder::find_support(node); }
  brq_model::Node& put_node(brq_model::Node n) { edits_.nodes.insert(n.id); return ModelBuilder::put_node(n); }
  brq_model::Bar& put_bar(brq_model::Bar b) { edits_.bars.insert(b.id); return ModelBuilder::put_bar(std::move(b)); }
  brq_model::Support& put_support(brq_model::Support s) {
    edits_.supports.insert(s.node);
    return ModelBuilder::put_support(std::move(s));
  }
  void replaced_section(Id id) { edits_.sections.insert(id); }
  void replaced_material(Id id) { edits_.materials.insert(id); }

  // The edits since the last call, and the sections and materials appended since then.
  ModelEdits take_edits();

 private:
  ModelEdits edits_;
  std::size_t sections_seen_ = 0;
  std::size_t materials_seen_ = 0;
};

}  // namespace brq_st1::builder
