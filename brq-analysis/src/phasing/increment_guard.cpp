// The loads an increment refuses: loads on bars that are not active, loads on nodes that only an
// automatic clamp of the working model would hold (they would come back as phantom reactions),
// and staged loads that model validation would refuse.
#include <string>
#include <unordered_set>
#include <variant>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/phasing/increment_context.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_model/validate.hpp"

namespace brq_analysis::phasing {

namespace {

namespace L = brq_model::load;

// The bar a bar load targets; none for nodal forces, support displacements and self-weight.
std::optional<Id> target_bar(const brq_model::Load& load) {
  return std::visit(
      [](const auto& l) -> std::optional<Id> {
        using T = std::decay_t<decltype(l)>;
        if constexpr (std::is_same_v<T, L::NodalForce> || std::is_same_v<T, L::SupportDisp> ||
                      std::is_same_v<T, L::SelfWeight>) {
          return std::nullopt;
        } else {
          return l.bar;
        }
      },
      load);
}

// The node a nodal force with a non-zero component or a support displacement with a given value
// acts on.
std::optional<Id> loaded_node(const brq_model::Load& load) {
  if (const auto* f = std::get_if<L::NodalForce>(&load)) {
    for (double v : f->values)
      if (v != 0.0) return f->node;
    return std::nullopt;
  }
  if (const auto* d = std::get_if<L::SupportDisp>(&load)) {
    for (const auto& v : d->disp)
      if (v.has_value()) return d->node;
  }
  return std::nullopt;
}

// The node a nodal force or a support displacement names.
std::optional<Id> target_node(const brq_model::Load& load) {
  if (const auto* f = std::get_if<L::NodalForce>(&load)) return f->node;
  if (const auto* d = std::get_if<L::SupportDisp>(&load)) return d->node;
  return std::nullopt;
}

AnalysisError charg_refusal(std::size_t position, const std::string& reason) {
  return AnalysisError(AnalysisError::Assembly(brq_assembly::AssemblyError::unsupported(
      "phasage Charg load " + std::to_string(position) + reason)));
}

}  // namespace

void refuse_invalid_charg_loads(const PhasingCtx& ctx, std::span<const brq_model::Load> loads) {
  const brq_model::Index& index = ctx.index();
  for (std::size_t i = 0; i < loads.size(); ++i) {
    if (const auto bar = target_bar(loads[i]); bar && !index.bars.contains(*bar)) {
      throw charg_refusal(i, " references missing bar " + std::to_string(*bar));
    }
    if (const auto node = target_node(loads[i]); node && !index.nodes.contains(*node)) {
      throw charg_refusal(i, " references missing node " + std::to_string(*node));
    }
    try {
      brq_model::validate_load_case(ctx.model(), index, brq_model::LoadCase{0, std::nullopt, {loads[i]}});
    } catch (const brq_model::ModelError& error) {
      throw charg_refusal(i, std::string(": ") + error.what());
    }
  }
}

void guard_increment_loads(const ActiveView& view, const brq_model::Model& model,
                           std::span<const brq_model::Load> loads) {
  std::unordered_set<Id> reached(view.supports.begin(), view.supports.end());
  for (const auto& bar : model.bars) {
    if (!view.bars.contains(bar.id)) continue;
    reached.insert(bar.n1);
    reached.insert(bar.n2);
  }
  for (const auto& load : loads) {
    if (const auto bar = target_bar(load); bar && !view.bars.contains(*bar)) {
      throw AnalysisError(AnalysisError::PhasageInactiveLoadBar{*bar});
    }
    if (const auto node = loaded_node(load); node && !reached.contains(*node)) {
      throw AnalysisError(AnalysisError::Assembly(brq_assembly::AssemblyError::unsupported(
          "phasage increment load targets node " + std::to_string(*node) +
          ", which is not part of the active structure at this point of the timeline (no active "
          "bar reaches it and it carries no active support — the load would be parked in an "
          "automatic clamp as a phantom reaction; activate the carrying bar or support first)")));
    }
  }
}

}  // namespace brq_analysis::phasing
