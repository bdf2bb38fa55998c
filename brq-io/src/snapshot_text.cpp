// The staging snapshot's records as pretty JSON text, every member in on-disk order.
#include <optional>

#include "brq_io/json_text.hpp"
#include "brq_io/snapshot_records.hpp"

namespace brq_io {
namespace {

// Each scalar type has its own overload, so a call with an exact type matches one of them without
// conversion.
void put(JsonWriter& out, double v) { out.value(v); }
void put(JsonWriter& out, std::int64_t v) { out.value(v); }
void put(JsonWriter& out, std::uint64_t v) { out.value(v); }
void put(JsonWriter& out, bool v) { out.value(v); }
// Passed as a string_view, so the writer takes it as text.
void put(JsonWriter& out, const std::string& v) { out.value(std::string_view(v)); }
void put(JsonWriter& out, const Provenance& v) { write_provenance(out, v); }
// Declared ahead of the templates below, so the unqualified put inside put_list finds them by
// ordinary lookup where that template is defined; the records call one another through vectors and
// optionals.
void put(JsonWriter& out, const BarClockDto& v);
void put(JsonWriter& out, const PretensionBondDto& v);
void put(JsonWriter& out, const TendonLossesDto& v);
void put(JsonWriter& out, const LiveTendonDto& v);
void put(JsonWriter& out, const PhaseHingeDto& v);
void put(JsonWriter& out, const PointLoadDto& v);
void put(JsonWriter& out, const PatchLoadDto& v);
void put(JsonWriter& out, const CubicLoadDto& v);
void put(JsonWriter& out, const LocalLoadDto& v);
void put(JsonWriter& out, const ImposedStrainDto& v);
void put(JsonWriter& out, const DislocationDto& v);
void put(JsonWriter& out, const ImposedDto& v);
void put(JsonWriter& out, const BarStateDto& v);
void put(JsonWriter& out, const CaseStateDto& v);
void put(JsonWriter& out, const EtatDto& v);
void put(JsonWriter& out, const SupportOverrideDto& v);
void put(JsonWriter& out, const PlacementDto& v);
void put(JsonWriter& out, const SectionOverrideDto& v);
void put(JsonWriter& out, const SectionStageDto& v);
void put(JsonWriter& out, const CableStateDto& v);
template <typename T, std::size_t N>
void put(JsonWriter& out, const std::array<T, N>& items);
template <typename T>
void put(JsonWriter& out, const std::vector<T>& items);

template <typename List>
void put_list(JsonWriter& out, const List& items) {
  // Every list, empty ones included, is written as a JSON array.
  out.begin_array();
  for (const auto& item : items) put(out, item);
  out.end_array();
}
template <typename T, std::size_t N>
void put(JsonWriter& out, const std::array<T, N>& items) { put_list(out, items); }
template <typename T>
void put(JsonWriter& out, const std::vector<T>& items) { put_list(out, items); }
template <typename T>
void put(JsonWriter& out, const std::optional<T>& v) {
  // An empty optional is written as null and keeps its key; a member that must vanish instead is
  // tested at the call, as pretension is below.
  if (v) {
    put(out, *v);
  } else {
    out.value(nullptr);
  }
}

template <typename T>
void member(JsonWriter& out, std::string_view key, const T& value) {
  // Key first, then its value, through the overload the value's type chooses.
  out.key(key);
  put(out, value);
}

// Both members are always written, and the reader requires both.
void put(JsonWriter& out, const BarClockDto& v) {
  out.begin_object();
  member(out, "bar", v.bar);
  member(out, "t0", v.t0);
  out.end_object();
}

void put(JsonWriter& out, const PretensionBondDto& v) {
  out.begin_object();
  member(out, "state", v.state);
  member(out, "law", v.law);
  // lg1 and alpha are written for every law; on reading, bond_law passes them on only for
  // bilineaire.
  member(out, "lg1", v.lg1);
  member(out, "alpha", v.alpha);
  member(out, "l_bt", v.l_bt);
  member(out, "origin_transfer", v.origin_transfer);
  member(out, "origin_offset", v.origin_offset);
  member(out, "extremity_transfer", v.extremity_transfer);
  member(out, "extremity_offset", v.extremity_offset);
  out.end_object();
}

void put(JsonWriter& out, const TendonLossesDto& v) {
  out.begin_object();
  member(out, "p0", v.p0);
  member(out, "mu", v.mu);
  member(out, "alpha", v.alpha);
  member(out, "k", v.k);
  member(out, "s", v.s);
  member(out, "delta", v.delta);
  member(out, "ep", v.ep);
  member(out, "ap", v.ap);
  // An unset class is written as null rather than left out.
  member(out, "relaxation", v.relaxation);
  member(out, "sigma_pi", v.sigma_pi);
  member(out, "fpk", v.fpk);
  member(out, "bonded", v.bonded);
  if (v.pretension) member(out, "pretension", *v.pretension);  // no key for a post-tensioned tendon
  out.end_object();
}

void put(JsonWriter& out, const LiveTendonDto& v) {
  out.begin_object();
  member(out, "bar", v.bar);
  member(out, "e_start", v.e_start);
  member(out, "e_mid", v.e_mid);
  member(out, "e_end", v.e_end);
  member(out, "force", v.force);
  member(out, "losses", v.losses);
  member(out, "t0", v.t0);
  // manual_loss_credit is always written, though the reader lets it be absent.
  member(out, "manual_loss_credit", v.manual_loss_credit);
  out.end_object();
}

void put(JsonWriter& out, const PhaseHingeDto& v) {
  out.begin_object();
  // The end is written as its word, which bar_end converts back on reading.
  member(out, "bar", v.bar);
  member(out, "end", v.end);
  member(out, "ry", v.ry);
  member(out, "rz", v.rz);
  member(out, "closed", v.closed);
  out.end_object();
}

void put(JsonWriter& out, const PointLoadDto& v) {
  out.begin_object();
  member(out, "at", v.at);
  member(out, "force", v.force);
  out.end_object();
}

void put(JsonWriter& out, const PatchLoadDto& v) {
  out.begin_object();
  member(out, "x1", v.x1);
  member(out, "x2", v.x2);
  member(out, "w1", v.w1);
  member(out, "w2", v.w2);
  out.end_object();
}

void put(JsonWriter& out, const CubicLoadDto& v) {
  out.begin_object();
  member(out, "x1", v.x1);
  member(out, "x2", v.x2);
  member(out, "density", v.density);
  out.end_object();
}

// Only the kind the load holds is written.
void put(JsonWriter& out, const LocalLoadDto& v) {
  out.begin_object();
  // A load read from text holds one kind, so exactly one key comes out.
  if (v.point) member(out, "point", *v.point);
  if (v.patch) member(out, "patch", *v.patch);
  if (v.cubic) member(out, "cubic", *v.cubic);
  out.end_object();
}

void put(JsonWriter& out, const ImposedStrainDto& v) {
  out.begin_object();
  member(out, "x1", v.x1);
  member(out, "x2", v.x2);
  member(out, "strain", v.strain);
  out.end_object();
}

void put(JsonWriter& out, const DislocationDto& v) {
  out.begin_object();
  member(out, "at", v.at);
  member(out, "jump", v.jump);
  out.end_object();
}

// Only the kind the deformation is is written.
void put(JsonWriter& out, const ImposedDto& v) {
  out.begin_object();
  if (v.strain) member(out, "strain", *v.strain);
  if (v.dislocation) member(out, "dislocation", *v.dislocation);
  out.end_object();
}

void put(JsonWriter& out, const BarStateDto& v) {
  out.begin_object();
  // The first nine members are always written, in the order the record's array form counts.
  member(out, "bar", v.bar);
  member(out, "length", v.length);
  member(out, "f_local", v.f_local);
  member(out, "d_local", v.d_local);
  member(out, "eiy", v.eiy);
  member(out, "eiz", v.eiz);
  member(out, "gasy", v.gasy);
  member(out, "gasz", v.gasz);
  member(out, "span_load", v.span_load);
  // Left out when empty, so that bars without such loads keep the nine-member layout.
  if (!v.local_loads.empty()) member(out, "local_loads", v.local_loads);
  // Present only on bars with an axial load or a torque along the span, which they deflect.
  if (v.ea) member(out, "ea", *v.ea);
  if (v.gj) member(out, "gj", *v.gj);
  // Present only on bars whose deflection between the ends they shape.
  if (!v.imposed.empty()) member(out, "imposed", v.imposed);
  out.end_object();
}

void put(JsonWriter& out, const CaseStateDto& v) {
  out.begin_object();
  member(out, "case_id", v.case_id);
  member(out, "u_full", v.u_full);
  member(out, "reactions", v.reactions);
  member(out, "bar_forces", v.bar_forces);
  member(out, "non_superposable", v.non_superposable);
  out.end_object();
}

void put(JsonWriter& out, const EtatDto& v) {
  out.begin_object();
  // Each etat carries its complete case state, written out in full.
  member(out, "label", v.label);
  member(out, "state", v.state);
  out.end_object();
}

void put(JsonWriter& out, const SupportOverrideDto& v) {
  out.begin_object();
  member(out, "node", v.node);
  member(out, "blocked", v.blocked);
  out.end_object();
}

void put(JsonWriter& out, const PlacementDto& v) {
  out.begin_object();
  member(out, "node", v.node);
  // Mode and rule are written as their words, which placement_mode and repercussion_rule convert
  // on reading.
  member(out, "mode", v.mode);
  member(out, "rule", v.rule);
  member(out, "offset", v.offset);
  // `from` is written even though the reader lets it be absent.
  member(out, "from", v.from);
  out.end_object();
}

void put(JsonWriter& out, const SectionOverrideDto& v) {
  out.begin_object();
  member(out, "bar", v.bar);
  member(out, "section", v.section);
  out.end_object();
}

void put(JsonWriter& out, const SectionStageDto& v) {
  out.begin_object();
  member(out, "bar", v.bar);
  member(out, "old_section", v.old_section);
  member(out, "new_section", v.new_section);
  member(out, "date", v.date);
  member(out, "locked_f_local", v.locked_f_local);
  member(out, "locked_d_local", v.locked_d_local);
  out.end_object();
}

void put(JsonWriter& out, const CableStateDto& v) {
  out.begin_object();
  member(out, "cable", v.cable);
  member(out, "l0", v.l0);
  out.end_object();
}

std::size_t numbers_in(const CaseStateDto& state) {
  // Each displacement and each reaction counts one; each bar adds a fixed 42, plus 20 per local
  // load, 14 per imposed deformation and one each for ea and gj when set, so a bar with one patch
  // load and ea counts 42 + 20 + 1 = 63.
  std::size_t n = state.u_full.size() + state.reactions.size();
  for (const BarStateDto& bar : state.bar_forces)
    n += 42 + 20 * bar.local_loads.size() + bar.ea.has_value() + bar.gj.has_value() + 14 * bar.imposed.size();
  return n;
}

// A generous estimate of the text's size, so that it is not copied while it grows: 40 characters
// per number line with its indent (a bar record's numbers stand 12 spaces in); reserved pages
// that stay unused are never touched.
std::size_t size_estimate(const PhasingSnapshotDto& d) {
  // The accumulated state and each etat always count, a ledger only when present; 176 numbers, for
  // example, reserve 4096 + 40 × 176 = 11136 characters.
  std::size_t numbers = numbers_in(d.acc);
  for (const EtatDto& etat : d.etats) numbers += numbers_in(etat.state);
  // Pointers to the three optionals let one loop skip the absent ledgers.
  for (const auto* ledger : {&d.ledger_g, &d.ledger_po, &d.ledger_dp}) {
    if (*ledger) numbers += numbers_in(**ledger);
  }
  return 4096 + 40 * numbers;
}

}  // namespace

std::string write_snapshot_dto(const PhasingSnapshotDto& d) {
  // Reserving the estimate first lets the writer append without the string reallocating, as long
  // as the text stays under it.
  std::string text;
  text.reserve(size_estimate(d));
  // The writer appends into text, which is returned once the outer object closes.
  JsonWriter out(text);
  out.begin_object();
  // The cast picks the unsigned 64-bit overload of put for the version.
  member(out, "schema_version", static_cast<std::uint64_t>(d.schema_version));
  // The members follow the on-disk order of the snapshot record, with schema_version and
  // provenance first.
  member(out, "provenance", d.provenance);
  member(out, "label", d.label);
  member(out, "model_fingerprint", d.model_fingerprint);
  member(out, "concrete_fingerprint", d.concrete_fingerprint);
  member(out, "t0_start", d.t0_start);
  member(out, "date", d.date);
  member(out, "shr_prev", d.shr_prev);
  // Ids are written as stored; the reader refuses them unless they are strictly ascending.
  member(out, "active_bars", d.active_bars);
  member(out, "active_supports", d.active_supports);
  member(out, "bar_t0", d.bar_t0);
  member(out, "live_tendons", d.live_tendons);
  // Hinges are written even when empty, though the reader lets the member be absent.
  member(out, "hinges", d.hinges);
  member(out, "acc", d.acc);
  member(out, "etats", d.etats);
  member(out, "support_overrides", d.support_overrides);
  // An absent ledger is written as null, with its key kept.
  member(out, "ledger_g", d.ledger_g);
  member(out, "ledger_po", d.ledger_po);
  member(out, "ledger_dp", d.ledger_dp);
  member(out, "ledger_invalidated_by", d.ledger_invalidated_by);
  // The trailing lists are written even when they are empty.
  member(out, "placements", d.placements);
  member(out, "section_overrides", d.section_overrides);
  member(out, "section_stages", d.section_stages);
  member(out, "active_cables", d.active_cables);
  out.end_object();
  return text;
}

}  // namespace brq_io
