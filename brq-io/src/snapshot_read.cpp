// From snapshot text to a staging state: the records, then the snapshot's tests in their fixed
// order while the records convert into the state.
#include <string_view>
#include <variant>

#include "brq_io/snapshot.hpp"
#include "brq_io/text_file.hpp"
#include "brq_model/number_text.hpp"
#include "snapshot_bar_reads.hpp"

namespace brq_io {
namespace {

namespace ph = brq_analysis::phasing;
using brq_analysis::BarForces;
using brq_analysis::BarLocalLoad;
using brq_analysis::CaseResult;
using brq_model::prestress::BondLaw;

// The first failing test's message.
[[noreturn]] void refuse(std::string message) { throw IoError::model(std::move(message)); }

// Refuses with a message naming the list and the key it is ordered by; for bar_t0 it reads
// "snapshot bar_t0 is not strictly ascending by bar id (canonical form violated)", and the lists
// of bare ids pass an empty `by`.
void require_ascending(bool ascending, std::string_view list, std::string_view by) {
  if (!ascending) refuse(brq_model::fmt("snapshot {} is not strictly ascending{} (canonical form violated)", list, by));
}

// The words of the document; each is matched whole and case-sensitively.
brq_analysis::BarEnd bar_end(const std::string& word) {
  if (word == "origin") return brq_analysis::BarEnd::Origin;
  if (word == "extremity") return brq_analysis::BarEnd::Extremity;
  // Any other word, such as "Origin", refuses the whole snapshot; refuse never returns, so no
  // value has to follow.
  refuse(brq_model::fmt("snapshot: unknown bar end '{}' (expected origin / extremity)", word));
}

ph::PlacementMode placement_mode(const std::string& word) {
  if (word == "rel") return ph::PlacementMode::Rel;
  if (word == "abs") return ph::PlacementMode::Abs;
  refuse(brq_model::fmt("snapshot: unknown placement mode '{}' (expected rel / abs)", word));
}

ph::RepercussionRule repercussion_rule(const std::string& word) {
  if (word == "rigid_lever") return ph::RepercussionRule::RigidLever;
  // The word on disk is the long form, and only it maps to PcpCompat.
  if (word == "pcp_compat_plain_copy") return ph::RepercussionRule::PcpCompat;
  refuse(brq_model::fmt("snapshot: unknown repercussion rule '{}' (expected rigid_lever / pcp_compat_plain_copy)",
                        word));
}

brq_model::creep::RelaxationClass relaxation_class(const std::string& word) {
  using brq_model::creep::RelaxationClass;
  if (word == "class1_ordinary") return RelaxationClass::Class1;
  if (word == "class2_low_relaxation") return RelaxationClass::Class2;
  if (word == "class3_bars") return RelaxationClass::Class3;
  refuse(brq_model::fmt(
      "snapshot: unknown relaxation class '{}' (expected class1_ordinary / class2_low_relaxation / class3_bars)", word));
}

brq_model::prestress::BenchState bench_state(const std::string& word) {
  if (word == "on_bench") return brq_model::prestress::BenchState::OnBench;
  if (word == "transferred") return brq_model::prestress::BenchState::Transferred;
  refuse(brq_model::fmt("snapshot: unknown pretension bench state '{}' (expected on_bench / transferred)", word));
}

// The bilinear law keeps lg1 and alpha; the other two laws have none.
BondLaw bond_law(const PretensionBondDto& dto) {
  // The text carries lg1 and alpha for every law, so for lineaire and parabol they are dropped
  // here.
  if (dto.law == "lineaire") return BondLaw{BondLaw::Lineaire{}};
  if (dto.law == "parabol") return BondLaw{BondLaw::Parabol{}};
  if (dto.law == "bilineaire") return BondLaw{BondLaw::Bilineaire{dto.lg1, dto.alpha}};
  refuse(brq_model::fmt("snapshot: unknown pretension bond law '{}' (expected lineaire / parabol / bilineaire)",
                        dto.law));
}

ph::LiveTendon live_tendon(const LiveTendonDto& dto) {
  ph::LiveTendon t;
  t.bar = dto.bar;
  t.e_start = dto.e_start;
  t.e_mid = dto.e_mid;
  t.e_end = dto.e_end;
  t.force = dto.force;
  const TendonLossesDto& l = dto.losses;
  // The two slots left empty here are filled just below from their words, since each word must
  // first convert into its value.
  t.losses = {l.p0, l.mu, l.alpha, l.k, l.s, l.delta, l.ep, l.ap, std::nullopt, l.sigma_pi, l.fpk, l.bonded,
              std::nullopt};
  // An absent class stays empty; an unknown word refuses the snapshot rather than dropping the
  // class.
  if (l.relaxation) t.losses.relaxation = relaxation_class(*l.relaxation);
  // Only a pretensioned tendon carries this record; its bench state and bond law convert from
  // their words, and the lengths copy over.
  if (l.pretension) {
    const PretensionBondDto& p = *l.pretension;
    brq_model::prestress::PretensionBond bond;
    bond.state = bench_state(p.state);
    bond.law = bond_law(p);
    bond.l_bt = p.l_bt;
    bond.origin_offset = p.origin_offset;
    bond.extremity_offset = p.extremity_offset;
    bond.origin_transfer = p.origin_transfer;
    bond.extremity_transfer = p.extremity_transfer;
    t.losses.pretension = bond;
  }
  t.t0 = dto.t0;
  t.manual_loss_credit = dto.manual_loss_credit;
  return t;
}

BarLocalLoad local_load(const LocalLoadDto& dto) {
  // A load read from text names exactly one kind, which read_along_bar checks, so one that holds
  // neither a point nor a patch is a cubic load.
  if (dto.point) return brq_analysis::BarPointLoad{dto.point->at, dto.point->force};
  if (dto.patch) return brq_analysis::BarPatchLoad{dto.patch->x1, dto.patch->x2, dto.patch->w1, dto.patch->w2};
  return brq_analysis::BarCubicLoad{dto.cubic->x1, dto.cubic->x2, dto.cubic->density};
}

brq_analysis::BarImposed imposed(const ImposedDto& dto) {
  // As for loads, exactly one kind was checked on reading, so a deformation that is not a strain
  // is a dislocation.
  if (dto.strain) return brq_analysis::BarImposedStrain{dto.strain->x1, dto.strain->x2, dto.strain->strain};
  return brq_analysis::BarDislocation{dto.dislocation->at, dto.dislocation->jump};
}

CaseResult case_result(const CaseStateDto& dto) {
  // The bar list starts empty and is filled below, one bar record per DTO, in the same order.
  CaseResult state{dto.u_full, dto.reactions, {}, dto.case_id, dto.non_superposable};
  state.bar_forces.reserve(dto.bar_forces.size());
  for (const BarStateDto& b : dto.bar_forces) {
    BarForces& bar = state.bar_forces.emplace_back();
    bar.bar = b.bar;
    bar.length = b.length;
    bar.f_local = b.f_local;
    bar.d_local = b.d_local;
    bar.eiy = b.eiy;
    bar.eiz = b.eiz;
    bar.gasy = b.gasy;
    bar.gasz = b.gasz;
    bar.span_load = b.span_load;
    bar.ea = b.ea;
    bar.gj = b.gj;
    // Each load and each deformation converts into its variant alternative; reserving first keeps
    // the vectors from regrowing.
    bar.local_loads.reserve(b.local_loads.size());
    for (const LocalLoadDto& load : b.local_loads) bar.local_loads.push_back(local_load(load));
    bar.imposed.reserve(b.imposed.size());
    for (const ImposedDto& item : b.imposed) bar.imposed.push_back(imposed(item));
  }
  return state;
}

CaseResult ledger(const PhasingSnapshotDto& d, const std::optional<CaseStateDto>& stored, std::string_view name) {
  // The record lets each ledger be absent, but check_schema_version has already admitted only the
  // current version, which carries all three, so a missing one means damaged text.
  if (!stored) {
    refuse(brq_model::fmt(
        "snapshot declares schema version {} but carries no {} ledger (D11) \u2014 the file is corrupted or "
        "hand-mangled",
        d.schema_version, name));
  }
  return case_result(*stored);
}

void check_schema_version(std::uint32_t version) {
  // Only the exact supported version passes: a newer one refuses outright, and an older one
  // refuses because its ledgers cannot be rebuilt from acc.
  if (version > kSnapshotSchemaVersion) {
    refuse(brq_model::fmt("snapshot schema version {} is newer than supported {}", version, kSnapshotSchemaVersion));
  }
  if (version < kSnapshotSchemaVersion) {
    refuse(brq_model::fmt(
        "snapshot schema version {} predates the D11 origin ledgers (schema {}): the S(G)/S(Po)/S(DeltaP) state "
        "cannot be reconstructed from the master accumulator \u2014 re-run the SAUVER under the current build",
        version, kSnapshotSchemaVersion));
  }
}

}  // namespace

ph::PhasingSnapshot dto_to_snapshot(const PhasingSnapshotDto& d) {
  using ph::strictly_ascending;
  // The version check comes first, so an old file is refused for its version and not for a missing
  // ledger; the lists of plain ids are then checked before anything converts.
  check_schema_version(d.schema_version);
  // For a list of bare ids the key is the id itself; strictly ascending also rules out duplicates,
  // so [3, 5, 5] is refused.
  const auto self = [](std::int64_t id) { return id; };
  require_ascending(strictly_ascending(d.active_bars, self), "active_bars", "");
  require_ascending(strictly_ascending(d.active_supports, self), "active_supports", "");
  require_ascending(strictly_ascending(d.bar_t0, [](const BarClockDto& c) { return c.bar; }), "bar_t0",
                    " by bar id");
  require_ascending(strictly_ascending(d.support_overrides, [](const SupportOverrideDto& s) { return s.node; }),
                    "support_overrides", " by node id");
  require_ascending(strictly_ascending(d.section_overrides, [](const SectionOverrideDto& s) { return s.bar; }),
                    "section_overrides", " by bar id");

  ph::PhasingSnapshot s;
  for (const PhaseHingeDto& h : d.hinges) s.hinges.push_back({h.bar, h.ry, h.rz, bar_end(h.end), h.closed});
  // Checked after conversion because the key holds the converted end: hinges order by bar, then by
  // the enumerator order of the end, not by its word, and an unknown end word refuses before any
  // order is looked at.
  require_ascending(strictly_ascending(s.hinges, [](const ph::HingeEntry& h) { return std::pair{h.bar, h.end}; }),
                    "hinges", " by (bar, end)");
  for (const PlacementDto& p : d.placements) {
    // The mode converts first, so a record with both words wrong reports its mode.
    const ph::PlacementMode mode = placement_mode(p.mode);
    s.placements.push_back({p.node, mode, repercussion_rule(p.rule), p.offset, p.from});
  }
  // Placements are ordered by node only after they convert, so a bad mode or rule word is reported
  // before a wrong order.
  require_ascending(strictly_ascending(s.placements, [](const ph::PlacementRecord& p) { return p.node; }),
                    "placements", " by node");
  for (const LiveTendonDto& t : d.live_tendons) s.live_tendons.push_back(live_tendon(t));
  // Checked here on the DTOs, although the cables convert only further down.
  require_ascending(strictly_ascending(d.active_cables, [](const CableStateDto& c) { return c.cable; }),
                    "active_cables", " by cable id");

  s.label = d.label;
  s.model_fingerprint = d.model_fingerprint;
  s.concrete_fingerprint = d.concrete_fingerprint;
  s.t0_start = d.t0_start;
  s.date = d.date;
  s.shr_prev = d.shr_prev;
  s.active_bars = d.active_bars;
  s.active_supports = d.active_supports;
  for (const BarClockDto& c : d.bar_t0) s.bar_t0.emplace_back(c.bar, c.t0);
  s.acc = case_result(d.acc);
  for (const EtatDto& e : d.etats) s.etats.emplace_back(e.label, case_result(e.state));
  for (const SupportOverrideDto& o : d.support_overrides) {
    // The text holds only the node and blocked, so each override comes back as a rigid one with
    // its last member empty.
    s.support_overrides.push_back({o.node, o.blocked, brq_model::SupportRigid{}, std::nullopt});
  }
  s.ledger_invalidated_by = d.ledger_invalidated_by;
  for (const SectionOverrideDto& o : d.section_overrides) s.section_overrides.emplace_back(o.bar, o.section);
  for (const SectionStageDto& st : d.section_stages) {
    s.section_stages.push_back({st.bar, st.old_section, st.new_section, st.date, st.locked_f_local, st.locked_d_local});
  }
  for (const CableStateDto& c : d.active_cables) s.active_cables.emplace_back(c.cable, c.l0);
  // The ledgers convert last, in the order g, po, dp, so when several are missing the message
  // names ledger_g.
  s.ledger_g = ledger(d, d.ledger_g, "ledger_g");
  s.ledger_po = ledger(d, d.ledger_po, "ledger_po");
  s.ledger_dp = ledger(d, d.ledger_dp, "ledger_dp");
  // This last test sees the fully converted state, after every earlier test has passed.
  require_reads_along_bars(s);
  return s;
}

SnapshotRead snapshot_from_json(std::string_view text) {
  // The provenance travels beside the converted state rather than inside it.
  const PhasingSnapshotDto document = read_json_document<PhasingSnapshotDto>(text);
  return {dto_to_snapshot(document), document.provenance};
}

// The whole file is read as text first, then parsed.
SnapshotRead read_snapshot(const std::string& path) { return snapshot_from_json(read_text_file(path)); }

}  // namespace brq_io
