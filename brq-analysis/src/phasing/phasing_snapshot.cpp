// Writing a staging state as a snapshot and rebuilding it, with the checks that the snapshot
// fits the presented model.
#include "brq_analysis/phasing/phasing_snapshot.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/results/bar_variation.hpp"
#include "brq_analysis/tangent/fingerprint.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/section_variation.hpp"

namespace brq_analysis::phasing {

namespace {

// Snapshot shape faults are wrapped as the Assembly variant of AnalysisError, carrying an
// unsupported-feature error with the message.
AnalysisError unsupported(std::string text) {
  return AnalysisError(AnalysisError::Assembly(brq_assembly::AssemblyError::unsupported(std::move(text))));
}

// Throws the canonical-form error naming the field when the ordering test fails.
void require_ascending(bool ok, const char* field) {
  if (!ok) {
    throw unsupported(std::string("phasing snapshot: ") + field +
                      " is not strictly ascending — the canonical form is violated");
  }
}

// Only reads and throws; it never changes the snapshot. It checks the lengths of acc (and its bar
// order), of each etat and of the three ledgers, then the strict ordering of every keyed list,
// then that each id resolves against the context's index, and last that every cable's unstrained
// length is valid.
void check_snapshot(const PhasingCtx& ctx, const PhasingSnapshot& s) {
  const brq_model::Model& model = ctx.model();
  check_acc_fits(s.acc, model);
  // Each etat is named by its position, for example "etats[2]", so the length error shows which
  // one failed.
  for (std::size_t i = 0; i < s.etats.size(); ++i) check_state_lengths(s.etats[i].second, "etats[" + std::to_string(i) + "]", model);
  check_state_lengths(s.ledger_g, "ledger_g", model);
  check_state_lengths(s.ledger_po, "ledger_po", model);
  check_state_lengths(s.ledger_dp, "ledger_dp", model);
  // Pairs compare lexicographically and the order is strict, so a repeated key fails:
  // (3,0),(3,1),(4,0) passes, while (3,1),(3,1) is rejected.
  if (!strictly_ascending(s.hinges, [](const HingeEntry& h) { return std::pair{h.bar, h.end}; })) {
    throw unsupported(
        "phasing snapshot: hinges is not strictly ascending by (bar, end) — the canonical ledger form is violated");
  }
  if (!strictly_ascending(s.placements, [](const PlacementRecord& p) { return p.node; })) {
    throw unsupported(
        "phasing snapshot: placements is not strictly ascending by node — the canonical ledger form is violated");
  }
  // Key of the pair-shaped lists (section_overrides, bar_t0, active_cables): the bar or cable id.
  const auto first = [](const auto& pair) { return pair.first; };
  if (!strictly_ascending(s.section_overrides, first)) {
    throw unsupported(
        "phasing snapshot: section_overrides is not strictly ascending by bar id — the canonical form is violated");
  }
  // The look-ups below search these lists, so their order is checked before they are used.
  const auto self = [](Id id) { return id; };
  require_ascending(strictly_ascending(s.active_bars, self), "active_bars");
  require_ascending(strictly_ascending(s.active_supports, self), "active_supports");
  require_ascending(strictly_ascending(s.bar_t0, first), "bar_t0");
  require_ascending(strictly_ascending(s.support_overrides, [](const brq_model::Support& r) { return r.node; }),
                    "support_overrides");

  const auto& index = ctx.index();
  for (const auto& [bar, section] : s.section_overrides) {
    // An override must name a bar in the model that is also active, and a section in the pool.
    if (!index.bars.contains(bar) || !std::binary_search(s.active_bars.begin(), s.active_bars.end(), bar) ||
        !index.sections.contains(section)) {
      throw unsupported("phasing snapshot: section override (bar " + std::to_string(bar) + " -> section " +
                        std::to_string(section) +
                        ") does not resolve against the model's ACTIVE bars / section pool — the snapshot is "
                        "corrupted or belongs to another model");
    }
  }
  // Unlike an override, a stage record's bar need not be active; only its bar and both sections
  // must exist in the model.
  for (const SectionStage& st : s.section_stages) {
    if (!index.bars.contains(st.bar) || !index.sections.contains(st.old_section) ||
        !index.sections.contains(st.new_section)) {
      throw unsupported("phasing snapshot: section stage record (bar " + std::to_string(st.bar) + ", " +
                        std::to_string(st.old_section) + " -> " + std::to_string(st.new_section) +
                        ") does not resolve against the model's bar / section pool");
    }
  }
  if (!strictly_ascending(s.active_cables, first)) {
    throw unsupported(
        "phasing snapshot: active_cables is not strictly ascending by cable id — the canonical form is violated");
  }
  for (const auto& [cable, l0] : s.active_cables) {
    if (!index.cable_elements.contains(cable)) {
      throw unsupported("phasing snapshot: active cable " + std::to_string(cable) +
                        " does not resolve against the model's cable pool — the snapshot is corrupted or belongs to "
                        "another model");
    }
    // The test is negated so that NaN is rejected too: isfinite(NaN) and NaN > 0 are both false.
    if (!(std::isfinite(l0) && l0 > 0.0)) {
      throw unsupported("phasing snapshot: active cable " + std::to_string(cable) + " carries unstrained length " +
                        brq_model::num(l0) + " (must be finite and > 0)");
    }
  }
}

// What a bar record keeps of the section it was solved on: the rigidities the element takes at
// mid-span (E·Iy, E·Iz, G·Sy, G·Sz), and the section along the bar where it varies.
struct SolvedOn {
  std::array<double, 4> rigidities{};
  // Tested as a bool in restore_section_variations: false for a section that does not vary along
  // the bar.
  VaryingSection varying;
};

SolvedOn solved_on(const brq_model::SectionKind& section, const brq_model::Material& material) {
  const double e = material.e, g = material.shear_modulus();
  // Properties are taken at parameter 0.5, the mid-span. A missing sy or sz gives a shear rigidity
  // of 0, so records compare against 0 in those slots.
  const brq_model::Props mid = brq_model::props_at(section, 0.5);
  return {{e * mid.iy, e * mid.iz, mid.sy ? g * *mid.sy : 0.0, mid.sz ? g * *mid.sz : 0.0},
          varying_section(section, e, g)};
}

// The sections a bar has carried in the run: the one in force at the save, then back through its
// swaps; a section the model does not hold is passed over.
std::vector<SolvedOn> sections_carried(const PhasingCtx& ctx, const PhasingState& state, const brq_model::Bar& bar) {
  const brq_model::Model& model = ctx.model();
  const brq_model::Index& index = ctx.index();
  const brq_model::Material& material = model.materials[index.materials.at(bar.material)];
  const auto over = state.section_overrides.find(bar.id);
  // The section in force at the save comes first: the override if the bar has one, otherwise the
  // model's. Then each stage record of this bar adds its old section, newest first. For example,
  // swaps A→B then B→C give [C, B, A].
  std::vector<Id> ids{over != state.section_overrides.end() ? over->second : bar.section};
  for (auto stage = state.section_stages.rbegin(); stage != state.section_stages.rend(); ++stage)
    if (stage->bar == bar.id) ids.push_back(stage->old_section);
  std::vector<SolvedOn> out;
  for (const Id id : ids) {
    const auto at = index.sections.find(id);
    // Ids missing from the section index are dropped, so the result can be shorter than ids or
    // empty.
    if (at != index.sections.end()) out.push_back(solved_on(model.sections[at->second].kind, material));
  }
  return out;
}

// A snapshot keeps a bar record's rigidities but not its section along it. A record solved on a
// varying section (its rigidities set) reads along it again: the latest section the bar carried
// whose mid-span rigidities are the record's, so that a state taken before a swap keeps the
// section it was solved on, as in the run that went on; the section in force at the save when
// none is.
void restore_section_variations(const PhasingCtx& ctx, PhasingState& state) {
  const brq_model::Model& model = ctx.model();
  // Only bars with at least one varying section among those they carried are kept, so restore
  // leaves every other record untouched.
  std::vector<std::pair<std::size_t, std::vector<SolvedOn>>> varying;  // (bar position, its sections)
  for (std::size_t b = 0; b < model.bars.size(); ++b) {
    std::vector<SolvedOn> sections = sections_carried(ctx, state, model.bars[b]);
    if (std::any_of(sections.begin(), sections.end(), [](const SolvedOn& s) { return bool(s.varying); }))
      varying.emplace_back(b, std::move(sections));
  }
  if (varying.empty()) return;
  const auto restore = [&](CaseResult& c) {
    for (const auto& [b, sections] : varying) {
      BarForces& rec = c.bar_forces[b];
      // A record is skipped when the bar at its position is not the model's bar there, or when eiy
      // and eiz are both zero, meaning no rigidities are set.
      if (rec.bar != model.bars[b].id || (rec.eiy == 0.0 && rec.eiz == 0.0)) continue;
      const std::array<double, 4> held{rec.eiy, rec.eiz, rec.gasy, rec.gasz};
      // This is exact equality on all four doubles. The first match is the latest section carried,
      // because the list runs newest first.
      const auto same = std::find_if(sections.begin(), sections.end(),
                                     [&](const SolvedOn& s) { return s.rigidities == held; });
      // With no match, the section in force at the save is used; front() exists because the list
      // holds at least one varying section. If the matched section does not vary, the record gets
      // that section's non-varying value.
      rec.varying = (same != sections.end() ? *same : sections.front()).varying;
    }
  };
  // Every stored result is restored the same way: acc, each etat through edit(), and the three
  // ledgers.
  restore(state.acc);
  for (auto& [label, etat] : state.etats) restore(etat.edit());
  for (CaseResult* ledger : {&state.ledgers.s_g, &state.ledgers.s_po, &state.ledgers.s_dp}) restore(*ledger);
}

}  // namespace

// u_full and reactions need 6 entries per node and bar_forces needs one per bar. For example, 10
// nodes and 4 bars require 60, 60 and 4; a mismatch throws with the name "<name>.<vector>", the
// required count and the found count.
void check_state_lengths(const CaseResult& c, const std::string& name, const brq_model::Model& model) {
  const auto check = [&](std::size_t found, const char* vector, std::size_t required) {
    if (found != required) {
      throw AnalysisError(AnalysisError::SnapshotFieldLength{name + "." + vector, required, found});
    }
  };
  const std::size_t n = 6 * model.nodes.size();
  check(c.u_full.size(), "u_full", n);
  check(c.reactions.size(), "reactions", n);
  check(c.bar_forces.size(), "bar_forces", model.bars.size());
}

// Compares only up to the shorter length, so a length mismatch alone yields nullopt. The positions
// are compared, not just which ids are present.
std::optional<std::size_t> first_misplaced_bar(const CaseResult& c, const brq_model::Model& model) {
  const std::size_t b = std::min(c.bar_forces.size(), model.bars.size());
  for (std::size_t i = 0; i < b; ++i)
    if (c.bar_forces[i].bar != model.bars[i].id) return i;
  return std::nullopt;
}

void check_acc_fits(const CaseResult& acc, const brq_model::Model& model) {
  // Lengths are checked first, so the bar-order scan below covers every bar.
  check_state_lengths(acc, "acc", model);
  if (const auto i = first_misplaced_bar(acc, model)) {
    throw unsupported("phasing snapshot: acc.bar_forces[" + std::to_string(*i) + "] is bar " +
                      std::to_string(acc.bar_forces[*i].bar) + " but the model's bar at that position is " +
                      std::to_string(model.bars[*i].id) + " — the snapshot's bar order does not match the model");
  }
}


// The fingerprints and t0 come from the context, and resume checks against them. Sets and maps are
// flattened in their own iteration order, which check_snapshot later requires to be strictly
// ascending.
PhasingSnapshot PhasingState::to_snapshot(const PhasingCtx& ctx, const std::string& label) const {
  const PhasingState& state = *this;
  PhasingSnapshot s;
  s.label = label;
  s.model_fingerprint = ctx.model_fingerprint();
  s.concrete_fingerprint = ctx.concrete_fingerprint();
  s.t0_start = ctx.t0();
  s.date = state.date;
  s.shr_prev = state.shr_prev;
  s.active_bars.assign(state.active_bars.begin(), state.active_bars.end());
  s.active_supports.assign(state.active_supports.begin(), state.active_supports.end());
  s.bar_t0.assign(state.bar_t0.begin(), state.bar_t0.end());
  s.live_tendons = state.live_tendons;
  // The (bar, end) map key of each hinge is split into the entry's bar and end fields.
  s.hinges = state.hinge_ledger();
  s.acc = state.acc;
  s.etats = state.etats;
  s.support_overrides.reserve(state.support_overrides.size());
  // Only the support values are kept; the node key is recovered from support.node when the state
  // is rebuilt.
  for (const auto& [node, support] : state.support_overrides) s.support_overrides.push_back(support);
  s.ledger_g = state.ledgers.s_g;
  s.ledger_po = state.ledgers.s_po;
  s.ledger_dp = state.ledgers.s_dp;
  s.ledger_invalidated_by = state.ledgers.ledger_invalidated_by;
  s.placements.reserve(state.placements.size());
  for (const auto& [node, record] : state.placements) s.placements.push_back(record);
  s.section_overrides.assign(state.section_overrides.begin(), state.section_overrides.end());
  s.section_stages = state.section_stages;
  s.active_cables.assign(state.active_cables.begin(), state.active_cables.end());
  return s;
}

PhasingState PhasingState::from_snapshot(const PhasingCtx& ctx, const PhasingSnapshot& s) {
  // The check runs before anything is built, so a snapshot that fails produces no state. The
  // hereditary record, regime and regime stamps are not read from the snapshot and keep st's
  // defaults.
  check_snapshot(ctx, s);
  PhasingState st;
  st.active_bars.insert(s.active_bars.begin(), s.active_bars.end());
  st.active_supports.insert(s.active_supports.begin(), s.active_supports.end());
  st.bar_t0.insert(s.bar_t0.begin(), s.bar_t0.end());
  // The ordering check has already made the nodes unique, so emplace never drops a support.
  for (const brq_model::Support& r : s.support_overrides) st.support_overrides.emplace(r.node, r);
  st.section_overrides.insert(s.section_overrides.begin(), s.section_overrides.end());
  for (const HingeEntry& h : s.hinges) st.hinges[{h.bar, h.end}] = HingeRelease{h.ry, h.rz, h.closed};
  for (const PlacementRecord& p : s.placements) st.placements.emplace(p.node, p);
  st.active_cables.insert(s.active_cables.begin(), s.active_cables.end());
  st.live_tendons = s.live_tendons;
  st.acc = s.acc;
  st.etats = s.etats;
  st.section_stages = s.section_stages;
  st.ledgers.s_g = s.ledger_g;
  st.ledgers.s_po = s.ledger_po;
  st.ledgers.s_dp = s.ledger_dp;
  st.ledgers.ledger_invalidated_by = s.ledger_invalidated_by;
  st.date = s.date;
  st.shr_prev = s.shr_prev;
  // Runs last, because sections_carried reads the section overrides and stages, and the restore
  // rewrites acc, the etats and the ledgers, all of which must already be filled in.
  restore_section_variations(ctx, st);
  return st;
}

}  // namespace brq_analysis::phasing
