// The id index and the case-less copy of the model record.
#include "brq_model/model.hpp"

#include "brq_model/model_error.hpp"
#include "brq_model/number_text.hpp"

namespace brq_model {
namespace {

// Builds the id-to-position map for one vector and throws on the first repeated id. For example,
// node ids 5, 7, 5 throw "duplicate node id 5" when position 2 is reached. Reserving up front
// avoids rehashing while the map fills.
template <typename Record, typename IdOf>
std::unordered_map<Id, std::size_t> index_of(const std::vector<Record>& records, const char* kind, IdOf id_of) {
  std::unordered_map<Id, std::size_t> map;
  map.reserve(records.size());
  for (std::size_t pos = 0; pos < records.size(); ++pos) {
    if (!map.emplace(id_of(records[pos]), pos).second)
      throw ModelError(fmt("duplicate {} id {}", kind, id_of(records[pos])));
  }
  return map;
}

constexpr const char* kLoadKindNames[] = {
    "NodalForce", "BarUniform",       "BarLinear",   "BarParabolic", "ImposedStrain",
    "ImposedStrainLinear", "ImposedStrainParabolic", "Dislocation", "ShearDislocation",
    "SupportDisp", "Thermal", "SelfWeight", "BarConcentrated"};
// Load names are looked up by the variant's alternative index. Adding a Load alternative without a
// name here fails to compile, and the order of the names must follow the order of the
// alternatives.
static_assert(std::size(kLoadKindNames) == std::variant_size_v<Load>);

}  // namespace

const char* option_name(AnalysisOption option) {
  switch (option) {
    case AnalysisOption::Plane: return "Plane";
    case AnalysisOption::Grill: return "Grill";
    case AnalysisOption::Spatiale: return "Spatiale";
  }
  // Reached only by a value outside the three enumerators, such as a cast integer; it reads as
  // Spatiale.
  return "Spatiale";
}

const char* load_kind_name(std::size_t tag) { return tag < std::size(kLoadKindNames) ? kLoadKindNames[tag] : "?"; }
// A valueless variant reports variant_npos, which is out of range and gives "?".
const char* load_kind_name(const Load& load) { return load_kind_name(load.index()); }

// Checked in this order: nodes, sections, materials, bars, cable elements. The first duplicate met
// stops the whole build.
Index build_index(const Model& model) {
  Index index;
  index.nodes = index_of(model.nodes, "node", [](const Node& r) { return r.id; });
  index.sections = index_of(model.sections, "section", [](const Section& r) { return r.id; });
  index.materials = index_of(model.materials, "material", [](const Material& r) { return r.id; });
  index.bars = index_of(model.bars, "bar", [](const Bar& r) { return r.id; });
  index.cable_elements = index_of(model.cable_elements, "cable element", [](const CableElement& r) { return r.id; });
  return index;
}

Model clone_without_cases(const Model& model) {
  Model copy;
  // Only the ModelStructure base is assigned. Every member Model declares beyond that base stays
  // default-constructed in the copy.
  static_cast<ModelStructure&>(copy) = model;
  return copy;
}

}  // namespace brq_model
