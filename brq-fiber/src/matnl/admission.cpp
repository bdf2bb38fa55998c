// What the material-nonlinear solve accepts, checked before any numbering; the first failure wins.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "nl_system.hpp"

namespace brq_fiber::matnl {

namespace {

using E = MaterialNlError;

// Each bound throws an Options error with its own message. The first failing check in this order
// is the one reported.
void check_options(const MaterialNlOptions& o) {
  const auto bad = [](std::string message) { return E(E::Options{std::move(message)}); };
  if (o.max_iterations < 1) throw bad("max_iterations must be >= 1");
  if (o.substeps < 1) throw bad("substeps must be >= 1");
  if (o.max_backtracks < 1) throw bad("max_backtracks must be >= 1");
  // isfinite also rejects NaN before the sign test.
  if (!std::isfinite(o.tol_rel) || o.tol_rel <= 0.0) throw bad("tol_rel must be finite and > 0");
  if (!std::isfinite(o.tol_abs) || o.tol_abs < 0.0) throw bad("tol_abs must be finite and >= 0");
  // The residual trace holds up to substeps × (max_iterations + 1) entries; bound it, without
  // forming a product that may overflow.
  if (o.max_iterations >= kMaxTraceEntries || o.substeps > kMaxTraceEntries / (o.max_iterations + 1))
    throw bad("substeps × (max_iterations + 1) must not exceed 10000000");
}

// Returns the name of the first unsupported feature of a bar, or nullptr. A bar whose section id
// is not in the model passes the section test.
const char* bar_feature(const brq_model::Model& model, const brq_model::Bar& bar) {
  const brq_model::EndReleases& rel = bar.releases;
  if (rel.ry_or || rel.rz_or || rel.ry_ex || rel.rz_ex) return "ART end releases";
  if (bar.ecc_or || bar.ecc_ex) return "EXC eccentric offsets";
  if (bar.soil || !bar.soil_zones.empty()) return "Winkler soil";
  const auto section = std::find_if(model.sections.begin(), model.sections.end(),
                                    [&](const brq_model::Section& s) { return s.id == bar.section; });
  if (section != model.sections.end() && !std::holds_alternative<brq_model::SectionConstant>(section->kind))
    return "variable (VAR) section";
  return nullptr;
}

// A rot_alpha that is absent or exactly 0 passes. Any other value, NaN included, is rejected.
const char* support_feature(const brq_model::Support& sup) {
  if (std::holds_alternative<brq_model::SupportElasticDiag>(sup.kind)) return "elastic (diagonal) support";
  if (std::holds_alternative<brq_model::SupportUnilateral>(sup.kind)) return "DECOL unilateral support";
  if (std::holds_alternative<brq_model::SupportElasticFull>(sup.kind)) return "coupled elastic support";
  if (sup.rot_alpha && !(*sup.rot_alpha == 0.0)) return "ROT support frame (rot_alpha)";  // NaN included
  return nullptr;
}

}  // namespace

// Order: options, the corotational and staged flags, the load-case count, cables, the specs, then
// bars, supports and loads.
void admit(const brq_model::Model& model, std::span<const FiberBarSpec> specs, const MaterialNlOptions& options) {
  check_options(options);
  if (options.corotational) throw E(E::Corotational{});
  if (options.staged_state) throw E(E::StagedState{});
  // Exactly one case is required, which also makes the later front() well defined.
  if (model.load_cases.size() != 1) throw E(E::LoadCases{model.load_cases.size()});
  if (!model.cable_elements.empty()) throw E(E::Cables{});

  // A spec must name an existing bar, and each bar may be promoted at most once.
  std::unordered_set<std::int64_t> bar_ids;
  for (const brq_model::Bar& bar : model.bars) bar_ids.insert(bar.id);
  std::unordered_set<std::int64_t> promoted;
  for (const FiberBarSpec& spec : specs) {
    if (!bar_ids.contains(spec.bar)) throw E(E::UnknownBar{spec.bar});
    // insert returns false in .second for a bar id already seen.
    if (!promoted.insert(spec.bar).second) throw E(E::DuplicateSpec{spec.bar});
  }
  // Feature checks apply only to promoted bars; other bars are not checked here.
  for (const brq_model::Bar& bar : model.bars) {
    if (!promoted.contains(bar.id)) continue;
    if (const char* feature = bar_feature(model, bar)) throw E(E::BarFeature{bar.id, feature});
  }
  // Every support is checked, whichever bars it touches.
  for (const brq_model::Support& sup : model.supports) {
    if (const char* feature = support_feature(sup)) throw E(E::Support{sup.node, feature});
  }
  // Only nodal forces are admitted; any other load kind is reported by name.
  for (const brq_model::Load& load : model.load_cases.front().loads) {
    if (!std::holds_alternative<brq_model::load::NodalForce>(load))
      throw E(E::LoadClass{brq_model::load_kind_name(load)});
  }
}

}  // namespace brq_fiber::matnl
