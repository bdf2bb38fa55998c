// The models the strict analyses solve: the mass copy of the converter's model, and the active
// sub-model of a staging phase cut from it.
#include <type_traits>
#include <unordered_set>
#include <variant>

#include "brq_st1/builder.hpp"
#include "brq_st1/self_weight.hpp"

namespace brq_st1::builder {

namespace {

// Any material with a density makes the analyses use the mass copy rather than the model itself.
bool has_density(const brq_model::Model& m) {
  for (const auto& mat : m.materials)
    if (mat.rho) return true;
  return false;
}

// The node a nodal load or support displacement acts on, or the bar a bar load acts on.
struct LoadTarget {
  // Everything, the default, is what a self-weight load gets: it is kept in every sub-model.
  enum class On : std::uint8_t { Node, Bar, Everything } on = On::Everything;
  brq_model::Id id = 0;
};

// Nodal forces and support displacements name a node; every other load but self-weight is read
// through its `bar` field.
LoadTarget target_of(const brq_model::Load& load) {
  return std::visit(
      [](const auto& l) -> LoadTarget {
        using T = std::decay_t<decltype(l)>;
        if constexpr (std::is_same_v<T, brq_model::load::NodalForce> || std::is_same_v<T, brq_model::load::SupportDisp>)
          return {LoadTarget::On::Node, l.node};
        else if constexpr (std::is_same_v<T, brq_model::load::SelfWeight>)
          return {};
        else
          return {LoadTarget::On::Bar, l.bar};
      },
      load);
}

}  // namespace

// Each density becomes rho / g_dyn (rho 78.5 with g_dyn 9.81 gives about 8.0), and each
// self-weight vector is rescaled to the gravity of the first mass-bearing material.
brq_model::Model Builder::modal_mass_model() const {
  brq_model::Model copy = model.model;
  const auto gravity = self_weight_gravity(copy);
  for (auto& mat : copy.materials)
    if (mat.rho) *mat.rho /= mat.g_dyn;
  for (auto& lc : copy.load_cases)
    for (auto& l : lc.loads)
      if (auto* w = std::get_if<brq_model::load::SelfWeight>(&l)) w->gravity = rescaled_self_weight(w->gravity, gravity);
  return copy;
}

// Without any density the model itself is returned and `storage` is left alone; otherwise the
// returned reference points into `storage`, so `storage` must outlive it.
const brq_model::Model& Builder::analysis_model(std::optional<brq_model::Model>& storage) const {
  if (!has_density(model.model)) return model.model;
  storage = modal_mass_model();
  return *storage;
}

brq_model::Model active_sub_model(const brq_model::Model& whole, const std::set<std::int64_t>& bars,
                                  const std::set<std::int64_t>& supports) {
  brq_model::Model sub;
  static_cast<brq_model::ModelStructure&>(sub) = active_structure(whole, ActiveParts{bars, supports});
  std::unordered_set<brq_model::Id> node_set;
  for (const auto& node : sub.nodes) node_set.insert(node.id);
  // Every load case is kept, with its id and name, even when none of its loads survive.
  for (const auto& lc : whole.load_cases) {
    auto& kept = sub.load_cases.emplace_back(brq_model::LoadCase{lc.id, lc.name, {}});
    for (const auto& l : lc.loads) {
      const auto target = target_of(l);
      // A node load survives when its node is in the cut structure, and a bar load when its bar id
      // is in `bars`.
      const bool keep = target.on == LoadTarget::On::Everything ||
                        (target.on == LoadTarget::On::Node ? node_set.count(target.id) > 0 : bars.count(target.id) > 0);
      if (keep) kept.loads.push_back(l);
    }
  }
  return sub;
}

}  // namespace brq_st1::builder
