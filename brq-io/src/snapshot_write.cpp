// From a staging state to the snapshot text: the finiteness scan, the records, the text, the file.
#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

#include "brq_io/snapshot.hpp"
#include "brq_io/text_file.hpp"
#include "brq_model/number_text.hpp"
#include "snapshot_bar_reads.hpp"
#include "snapshot_case_states.hpp"

namespace brq_io {
namespace {

namespace ph = brq_analysis::phasing;
using brq_analysis::BarForces;
using brq_analysis::BarLocalLoad;
using brq_analysis::CaseResult;

bool finite(double v) { return std::isfinite(v); }
template <typename T, std::size_t N>
bool finite(const std::array<T, N>& values) {
  for (const T& v : values) {
    if (!finite(v)) return false;
  }
  return true;
}

bool finite(const BarLocalLoad& load) {
  return std::visit(
      [](const auto& l) {
        using L = std::decay_t<decltype(l)>;
        if constexpr (std::is_same_v<L, brq_analysis::BarPointLoad>) {
          return finite(l.at) && finite(l.force);
        } else if constexpr (std::is_same_v<L, brq_analysis::BarPatchLoad>) {
          return finite(l.x1) && finite(l.x2) && finite(l.w1) && finite(l.w2);
        } else {
          return finite(l.x1) && finite(l.x2) && finite(l.density);
        }
      },
      load);
}

bool finite(const brq_analysis::BarImposed& imposed) {
  if (const auto* strain = std::get_if<brq_analysis::BarImposedStrain>(&imposed))
    return finite(strain->x1) && finite(strain->x2) && finite(strain->strain);
  const auto& dislocation = std::get<brq_analysis::BarDislocation>(imposed);
  return finite(dislocation.at) && finite(dislocation.jump);
}

bool finite(const BarForces& bar) {
  if (!(finite(bar.length) && finite(bar.f_local) && finite(bar.d_local) && finite(bar.eiy) && finite(bar.eiz) &&
        finite(bar.gasy) && finite(bar.gasz) && finite(bar.span_load) && finite(bar.ea.value_or(0.0)) &&
        finite(bar.gj.value_or(0.0)))) {
    return false;
  }
  for (const BarLocalLoad& load : bar.local_loads) {
    if (!finite(load)) return false;
  }
  for (const brq_analysis::BarImposed& imposed : bar.imposed) {
    if (!finite(imposed)) return false;
  }
  return true;
}

bool finite(const CaseResult& state) {
  for (const auto* values : {&state.u_full, &state.reactions}) {
    for (const double v : *values) {
      if (!finite(v)) return false;
    }
  }
  for (const BarForces& bar : state.bar_forces) {
    if (!finite(bar)) return false;
  }
  return true;
}

bool finite(const ph::LiveTendon& t) {
  const ph::TendonLosses& l = t.losses;
  if (!(finite(t.e_start) && finite(t.e_mid) && finite(t.e_end) && finite(t.force) && finite(t.t0) &&
        finite(t.manual_loss_credit) && finite(l.p0) && finite(l.mu) && finite(l.alpha) && finite(l.k) &&
        finite(l.s) && finite(l.delta) && finite(l.ep) && finite(l.ap) && finite(l.sigma_pi) && finite(l.fpk))) {
    return false;
  }
  if (!l.pretension) return true;
  const brq_model::prestress::PretensionBond& bond = *l.pretension;
  if (!(finite(bond.l_bt) && finite(bond.origin_offset) && finite(bond.extremity_offset))) return false;
  const auto* bilinear = std::get_if<brq_model::prestress::BondLaw::Bilineaire>(&bond.law.form);
  return bilinear == nullptr || (finite(bilinear->lg1) && finite(bilinear->alpha));
}

// --- the records ---------------------------------------------------------------------------------

LocalLoadDto local_load_dto(const BarLocalLoad& load) {
  LocalLoadDto dto;
  std::visit(
      [&](const auto& l) {
        using L = std::decay_t<decltype(l)>;
        if constexpr (std::is_same_v<L, brq_analysis::BarPointLoad>) {
          dto.point = PointLoadDto{l.at, l.force};
        } else if constexpr (std::is_same_v<L, brq_analysis::BarPatchLoad>) {
          dto.patch = PatchLoadDto{l.x1, l.x2, l.w1, l.w2};
        } else {
          dto.cubic = CubicLoadDto{l.x1, l.x2, l.density};
        }
      },
      load);
  return dto;
}

ImposedDto imposed_dto(const brq_analysis::BarImposed& imposed) {
  ImposedDto dto;
  if (const auto* strain = std::get_if<brq_analysis::BarImposedStrain>(&imposed)) {
    dto.strain = ImposedStrainDto{strain->x1, strain->x2, strain->strain};
  } else {
    const auto& dislocation = std::get<brq_analysis::BarDislocation>(imposed);
    dto.dislocation = DislocationDto{dislocation.at, dislocation.jump};
  }
  return dto;
}

BarStateDto bar_dto(const BarForces& bar) {
  BarStateDto dto{bar.bar, bar.length, bar.f_local, bar.d_local, bar.eiy, bar.eiz, bar.gasy, bar.gasz,
                  bar.span_load, {}, bar.ea, bar.gj};
  dto.local_loads.reserve(bar.local_loads.size());
  for (const BarLocalLoad& load : bar.local_loads) dto.local_loads.push_back(local_load_dto(load));
  dto.imposed.reserve(bar.imposed.size());
  for (const brq_analysis::BarImposed& imposed : bar.imposed) dto.imposed.push_back(imposed_dto(imposed));
  return dto;
}

std::optional<std::string> relaxation_word(const std::optional<brq_model::creep::RelaxationClass>& relaxation) {
  if (!relaxation) return std::nullopt;
  switch (*relaxation) {
    case brq_model::creep::RelaxationClass::Class1: return "class1_ordinary";
    case brq_model::creep::RelaxationClass::Class2: return "class2_low_relaxation";
    case brq_model::creep::RelaxationClass::Class3: return "class3_bars";
  }
  return std::nullopt;
}

PretensionBondDto pretension_dto(const brq_model::prestress::PretensionBond& bond) {
  using Law = brq_model::prestress::BondLaw;
  PretensionBondDto dto;
  dto.state = bond.state == brq_model::prestress::BenchState::Transferred ? "transferred" : "on_bench";
  if (const auto* bilinear = std::get_if<Law::Bilineaire>(&bond.law.form)) {
    dto.law = "bilineaire";
    dto.lg1 = bilinear->lg1;
    dto.alpha = bilinear->alpha;
  } else {
    dto.law = std::holds_alternative<Law::Parabol>(bond.law.form) ? "parabol" : "lineaire";
  }
  dto.l_bt = bond.l_bt;
  dto.origin_transfer = bond.origin_transfer;
  dto.origin_offset = bond.origin_offset;
  dto.extremity_transfer = bond.extremity_transfer;
  dto.extremity_offset = bond.extremity_offset;
  return dto;
}

LiveTendonDto tendon_dto(const ph::LiveTendon& t) {
  const ph::TendonLosses& l = t.losses;
  TendonLossesDto losses{l.p0, l.mu, l.alpha, l.k, l.s, l.delta, l.ep, l.ap, relaxation_word(l.relaxation),
                         l.sigma_pi, l.fpk, l.bonded, std::nullopt};
  if (l.pretension) losses.pretension = pretension_dto(*l.pretension);
  return {t.bar, t.e_start, t.e_mid, t.e_end, t.force, std::move(losses), t.t0, t.manual_loss_credit};
}

SupportOverrideDto support_dto(const brq_model::Support& support) {
  if (support.rot_alpha || !std::holds_alternative<brq_model::SupportRigid>(support.kind)) {
    throw IoError::model(brq_model::fmt(
        "snapshot support override on node {} is not an axis-aligned Rigid support \u2014 the v2 snapshot schema "
        "cannot represent it",
        support.node));
  }
  return {support.node, support.blocked};
}

PlacementDto placement_dto(const ph::PlacementRecord& p) {
  return {p.node, p.mode == ph::PlacementMode::Abs ? "abs" : "rel",
          p.rule == ph::RepercussionRule::PcpCompat ? "pcp_compat_plain_copy" : "rigid_lever", p.offset, p.carrier};
}

// What the scan looks at besides the case states.
bool finite_apart_from_case_states(const ph::PhasingSnapshot& s) {
  if (!(finite(s.t0_start) && finite(s.date) && finite(s.shr_prev))) return false;
  for (const auto& [bar, t0] : s.bar_t0) {
    if (!finite(t0)) return false;
  }
  for (const ph::LiveTendon& tendon : s.live_tendons) {
    if (!finite(tendon)) return false;
  }
  for (const ph::PlacementRecord& p : s.placements) {
    if (!finite(p.offset)) return false;
  }
  for (const ph::SectionStage& stage : s.section_stages) {
    if (!(finite(stage.date) && finite(stage.locked_f_local) && finite(stage.locked_d_local))) return false;
  }
  for (const auto& [cable, l0] : s.active_cables) {
    if (!finite(l0)) return false;
  }
  return true;
}

// The writer's refusals in their order: a non-finite value, a support override the document cannot
// hold, a bar record the reader would refuse. A case state `seen` holds already passed them all (or
// is checked earlier in this state), so it is not checked again.
void check_writable(const ph::PhasingSnapshot& s, SeenStates& seen) {
  std::vector<std::size_t> fresh;
  for (std::size_t k = 0; k < case_state_count(s); ++k) {
    if (!seen.seen_or_add(case_state(s, k))) fresh.push_back(k);
  }
  const bool all_finite = finite_apart_from_case_states(s) &&
                          std::all_of(fresh.begin(), fresh.end(), [&](std::size_t k) { return finite(case_state(s, k)); });
  if (!all_finite) {
    throw IoError::model(
        "snapshot contains a non-finite value (NaN/Inf) \u2014 JSON cannot carry it losslessly, and a non-finite "
        "phasing state is not resumable");
  }
  for (const brq_model::Support& support : s.support_overrides) (void)support_dto(support);
  // What the reader would refuse is not written: finite values whose reads along a bar pass (or
  // come within a factor 16 of) the largest double.
  for (const std::size_t k : fresh) require_case_reads(case_state(s, k), case_state_name(s, k));
}

}  // namespace

bool check_snapshot_finite(const ph::PhasingSnapshot& s) {
  if (!finite_apart_from_case_states(s)) return false;
  for (std::size_t k = 0; k < case_state_count(s); ++k) {
    if (!finite(case_state(s, k))) return false;
  }
  return true;
}

CaseStateDto case_to_dto(const CaseResult& state) {
  CaseStateDto dto{state.case_id, state.u_full, state.reactions, {}, state.non_superposable};
  dto.bar_forces.reserve(state.bar_forces.size());
  for (const BarForces& bar : state.bar_forces) dto.bar_forces.push_back(bar_dto(bar));
  return dto;
}

void check_snapshot_writable(const ph::PhasingSnapshot& s) {
  SeenStates seen;
  check_writable(s, seen);
}

void check_snapshots_writable(const std::vector<std::pair<std::string, ph::PhasingSnapshot>>& snapshots) {
  SeenStates seen;
  for (const auto& [label, snapshot] : snapshots) check_writable(snapshot, seen);
}

PhasingSnapshotDto snapshot_to_dto(const ph::PhasingSnapshot& s, Provenance provenance) {
  check_snapshot_writable(s);
  PhasingSnapshotDto d;
  d.schema_version = kSnapshotSchemaVersion;
  d.provenance = std::move(provenance);
  d.label = s.label;
  d.model_fingerprint = s.model_fingerprint;
  d.concrete_fingerprint = s.concrete_fingerprint;
  d.t0_start = s.t0_start;
  d.date = s.date;
  d.shr_prev = s.shr_prev;
  d.active_bars = s.active_bars;
  d.active_supports = s.active_supports;
  for (const auto& [bar, t0] : s.bar_t0) d.bar_t0.push_back({bar, t0});
  for (const ph::LiveTendon& tendon : s.live_tendons) d.live_tendons.push_back(tendon_dto(tendon));
  for (const ph::HingeEntry& h : s.hinges) {
    d.hinges.push_back({h.bar, h.end == brq_analysis::BarEnd::Extremity ? "extremity" : "origin", h.ry, h.rz, h.closed});
  }
  d.acc = case_to_dto(s.acc);
  for (const auto& [label, state] : s.etats) d.etats.push_back({label, case_to_dto(state)});
  for (const brq_model::Support& support : s.support_overrides) d.support_overrides.push_back(support_dto(support));
  d.ledger_g = case_to_dto(s.ledger_g);
  d.ledger_po = case_to_dto(s.ledger_po);
  d.ledger_dp = case_to_dto(s.ledger_dp);
  d.ledger_invalidated_by = s.ledger_invalidated_by;
  for (const ph::PlacementRecord& p : s.placements) d.placements.push_back(placement_dto(p));
  for (const auto& [bar, section] : s.section_overrides) d.section_overrides.push_back({bar, section});
  for (const ph::SectionStage& st : s.section_stages) {
    d.section_stages.push_back({st.bar, st.old_section, st.new_section, st.date, st.locked_f_local, st.locked_d_local});
  }
  for (const auto& [cable, l0] : s.active_cables) d.active_cables.push_back({cable, l0});
  return d;
}

std::string snapshot_to_json(const ph::PhasingSnapshot& snapshot, Provenance provenance) {
  return write_snapshot_dto(snapshot_to_dto(snapshot, std::move(provenance)));
}

void write_snapshot(const std::string& path, const ph::PhasingSnapshot& snapshot, Provenance provenance) {
  write_text_file(path, snapshot_to_json(snapshot, std::move(provenance)));
}

}  // namespace brq_io
