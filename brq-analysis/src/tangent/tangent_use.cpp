// What a saved tangent gives its consumers: the structure it was taken on, the axial forces of
// its state on that structure, and influence lines about it.
#include <set>
#include <string>
#include <unordered_map>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/phasing/increment_context.hpp"
#include "brq_analysis/results/geometric_axial.hpp"
#include "brq_analysis/tangent/fingerprint.hpp"
#include "brq_analysis/tangent/tangent_state.hpp"
#include "brq_assembly/assembly_error.hpp"

namespace brq_analysis::tangent {

namespace {

// In list order, the first bar carrying the id takes the section; an unknown bar id is skipped.
void apply_section_overrides(brq_model::Model& model,
                             const std::vector<std::pair<std::uint64_t, std::uint64_t>>& overrides) {
  // Overrides apply in list order, each only to the first bar with the id. If one bar appears
  // twice, the later pair wins. An id no bar has changes nothing.
  for (const auto& [bar, section] : overrides) {
    for (brq_model::Bar& b : model.bars) {
      if (b.id == static_cast<brq_model::Id>(bar)) {
        b.section = static_cast<brq_model::Id>(section);
        break;
      }
    }
  }
}

}  // namespace

// Writes the source with a kind prefix, for example "static_case:4", "etat:" followed by the
// label, or "cable_state:0".
std::string source_text(const TangentSource& source) {
  struct Text {
    std::string operator()(const source::StaticCase& s) const { return "static_case:" + std::to_string(s.case_id); }
    std::string operator()(const source::Etat& s) const { return "etat:" + s.label; }
    std::string operator()(const source::CableState& s) const { return "cable_state:" + std::to_string(s.case_id); }
  };
  return std::visit(Text{}, source);
}

WorkingModel resolve_working_model(const brq_model::Model& model, const TangentProvenance& provenance) {
  // Starts by pointing at the caller's model with no copy. That model must outlive the result
  // whenever nothing is owned.
  WorkingModel w{&model, std::nullopt};
  // An active set builds a reduced owned model from its bars and supports. Overrides alone take an
  // owned full copy. With neither, the caller's model is used unchanged.
  if (provenance.active) {
    const std::set<brq_model::Id> bars(provenance.active->bars.begin(), provenance.active->bars.end());
    const std::set<brq_model::Id> supports(provenance.active->supports.begin(), provenance.active->supports.end());
    w.owned = phasing::active_working_model(model, bars, supports, {});
  } else if (!provenance.section_overrides.empty()) {
    w.owned = model;
  }
  // Overrides are applied only to an owned model. With an active set they land on the reduced
  // model, and a bar removed from it is skipped.
  if (w.owned) apply_section_overrides(*w.owned, provenance.section_overrides);
  return w;
}

std::vector<double> state_axial_field(std::span<const brq_model::Bar> pool, std::span<const brq_model::Bar> working,
                                      const CaseResult& state) {
  // bar_forces must be laid out on the full bar pool, one entry per pool bar.
  if (state.bar_forces.size() != pool.size()) {
    throw AnalysisError(AnalysisError::SnapshotFieldLength{"tangent.state.bar_forces", pool.size(), state.bar_forces.size()});
  }
  std::unordered_map<brq_model::Id, std::size_t> position;
  // emplace keeps the first position for a repeated id.
  for (std::size_t i = 0; i < pool.size(); ++i) position.emplace(pool[i].id, i);
  std::vector<double> axial;
  axial.reserve(working.size());
  // The result follows the working model's bar order, one mean axial force per working bar.
  for (const brq_model::Bar& bar : working) {
    const auto found = position.find(bar.id);
    if (found == position.end()) {
      throw AnalysisError(AnalysisError::Assembly(brq_assembly::AssemblyError::unsupported(
          "tangent: working-model bar " + std::to_string(bar.id) + " is not in the model's bar pool")));
    }
    axial.push_back(mean_axial_force(state.bar_forces.f_local(found->second)));
  }
  return axial;
}

// Checks run in order: fingerprint first, then convergence, then no active regularisation. The
// first failure throws.
void check_consumable(const brq_model::Model& model, const TangentProvenance& p) {
  const auto refuse = [](const char* reason) { return AnalysisError(AnalysisError::TangentRefused{reason}); };
  const std::uint64_t presented = model_fingerprint(model);
  if (presented != p.model_fingerprint) {
    throw AnalysisError(AnalysisError::StructureFingerprintMismatch{p.model_fingerprint, presented});
  }
  if (!p.converged) {
    throw refuse(
        "the linearization state is not a converged equilibrium — an influence line about it would linearize a "
        "non-state");
  }
  if (p.regularized) {
    throw refuse(
        "a numerical regularization was still active in the saved tangent — reset it and re-save (the "
        "polluted-SAUVER trap)");
  }
}

InfluenceLine influence_line_about(const brq_model::Model& model, const TangentState& tangent,
                                   const InfluenceEffect& effect, std::span<const std::uint64_t> load_nodes,
                                   std::size_t load_comp) {
  const TangentProvenance& p = tangent.provenance;
  const auto refuse = [](const char* reason) { return AnalysisError(AnalysisError::TangentRefused{reason}); };
  // Cable-state tangents are refused here, before the consumable check, because this path
  // re-assembles a frame-only operator.
  if (std::holds_alternative<source::CableState>(p.source)) {
    throw refuse(
        "the tangent is a cable-aware CableState snapshot, but this influence sweep re-assembles a frame-only "
        "operator and would silently drop the cable stiffness — use suspension::cable_influence_about "
        "(displacement effects, solved against the saved coupled tangent)");
  }
  check_consumable(model, p);
  const WorkingModel working = resolve_working_model(model, p);
  // The line is computed from the working model alone; the tangent's saved operator is not used on
  // this path.
  return influence_line(working.get(), effect, load_nodes, load_comp);
}

}  // namespace brq_analysis::tangent
