// The converter's model builder and the record edits it remembers.
#include "brq_st1/edited_model.hpp"

#include <algorithm>
#include <utility>

namespace brq_st1::builder {

ModelEdits EditedModel::take_edits() {
  // A record erased from a list was named by the block that erased it.
  const auto appended = [](const auto& records, std::size_t& seen, std::set<brq_model::Id>& ids) {
    for (std::size_t k = std::min(seen, records.size()); k < records.size(); ++k) ids.insert(records[k].id);
    seen = records.size();
  };
  appended(model.sections, sections_seen_, edits_.sections);
  appended(model.materials, materials_seen_, edits_.materials);
  return std::exchange(edits_, {});
}

}  // namespace brq_st1::builder
