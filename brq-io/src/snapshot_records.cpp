// How each record of the staging snapshot reads: its members in on-disk order, which of them may
// be absent, and how many values its array form needs.
#include "brq_io/snapshot_records.hpp"

#include <optional>
#include <string>

#include "brq_model/number_text.hpp"

namespace brq_io {
namespace {

// Marks a member that may be absent from the text.
constexpr JsonPresence kDefault = JsonPresence::Default;

// Where a local load acts, as a fraction of its bar: a point inside [0, 1], a range
// 0 <= x1 <= x2 <= 1; the text of the first violation, none when it lies on its bar.
std::optional<std::string> off_the_bar(const LocalLoadDto& load) {
  // Both ends are included, so at = 0 and at = 1 pass while 1.2 is refused with "got 1.2"; a NaN
  // fails both comparisons and is refused too.
  if (load.point) {
    const double at = load.point->at;
    if (at >= 0.0 && at <= 1.0) return std::nullopt;
    return brq_model::fmt("field `at`: a point load's position must be within [0, 1] (got {})", at);
  }
  // Shared by patch and cubic loads; a zero-length range such as x1 = x2 = 0.4 passes here, unlike
  // an imposed strain.
  const auto range = [](const char* kind, double x1, double x2) -> std::optional<std::string> {
    if (0.0 <= x1 && x1 <= x2 && x2 <= 1.0) return std::nullopt;
    return brq_model::fmt("field `x2`: a {} load's range must satisfy 0 <= x1 <= x2 <= 1 (got x1 = {}, x2 = {})",
                          kind, x1, x2);
  };
  if (load.patch) return range("patch", load.patch->x1, load.patch->x2);
  // read_along_bar tests the kind count before this, so a load that is neither a point nor a patch
  // is cubic.
  return range("cubic", load.cubic->x1, load.cubic->x2);
}

// Where an imposed deformation acts, as a fraction of its bar: a dislocation inside [0, 1], a
// strain over 0 <= x1 < x2 <= 1; the text of the first violation, none when it lies on its bar.
std::optional<std::string> off_the_bar(const ImposedDto& imposed) {
  if (imposed.dislocation) {
    const double at = imposed.dislocation->at;
    // The same closed [0, 1] test as for a point load, which refuses a NaN as well.
    if (at >= 0.0 && at <= 1.0) return std::nullopt;
    return brq_model::fmt("field `at`: a dislocation's position must be within [0, 1] (got {})", at);
  }
  const double x1 = imposed.strain->x1, x2 = imposed.strain->x2;
  // Strict x1 < x2: x1 = x2 = 0.4 is refused here, although a patch load over that range passes.
  if (0.0 <= x1 && x1 < x2 && x2 <= 1.0) return std::nullopt;
  return brq_model::fmt("field `x2`: an imposed strain's range must satisfy 0 <= x1 < x2 <= 1 (got x1 = {}, x2 = {})",
                        x1, x2);
}

std::size_t kinds_held(const LocalLoadDto& load) {
  // Each present alternative counts one, so a record with a point and a cubic gives 2 and an empty
  // one gives 0; read_along_bar accepts only 1.
  return load.point.has_value() + load.patch.has_value() + load.cubic.has_value();
}

std::size_t kinds_held(const ImposedDto& imposed) { return imposed.strain.has_value() + imposed.dislocation.has_value(); }

// A list of loads (or imposed deformations) along a bar: each names exactly one kind, so that it
// converts into one of the bar, and lies on the bar.
template <typename Dto>
void read_along_bar(JsonReader& in, std::vector<Dto>& list, const char* one_kind) {
  // The list is cleared before filling, so items read earlier into the same record are not kept.
  in.begin_array();
  list.clear();
  while (in.next_item()) {
    // The position is taken before the item is read, so an error points at the item's start and
    // not at where reading stopped.
    const std::size_t line = in.line();
    const std::size_t column = in.column();
    Dto& item = list.emplace_back();
    read_json_value(in, item);
    // The kind count is tested before the position, because off_the_bar reaches for the patch or
    // cubic member once the others are absent and so needs exactly one kind to be held.
    if (kinds_held(item) != 1) throw JsonReader::error_at(line, column, one_kind);
    if (const auto text = off_the_bar(item)) throw JsonReader::error_at(line, column, *text);
  }
}

// Serves as the reader of a bar record's local_loads member, so every load read from text passes
// these checks.
void read_local_loads(JsonReader& in, BarStateDto& record) {
  read_along_bar(in, record.local_loads,
                 "field `local_loads`: a local load holds exactly one of `point`, `patch`, `cubic`");
}

// The same for the imposed member.
void read_imposed(JsonReader& in, BarStateDto& record) {
  read_along_bar(in, record.imposed,
                 "field `imposed`: an imposed deformation holds exactly one of `strain`, `dislocation`");
}

}  // namespace

// The null pointer argument only picks the overload by type; the record is built once, on the
// first call, and that same reference is returned afterwards.
const JsonRecord<BarClockDto>& json_record_of(const BarClockDto*) {
  static const JsonRecord<BarClockDto> decl{
      "BarClockDto", {json_field("bar", &BarClockDto::bar), json_field("t0", &BarClockDto::t0)}};
  return decl;
}

const JsonRecord<PretensionBondDto>& json_record_of(const PretensionBondDto*) {
  using R = PretensionBondDto;
  // Its array form needs 8 values; in this member order they run from state through
  // extremity_transfer, leaving only extremity_offset to its default.
  static const JsonRecord<R> decl{"PretensionBondDto",
                                  {json_field("state", &R::state), json_field("law", &R::law),
                                   json_field("lg1", &R::lg1, kDefault), json_field("alpha", &R::alpha, kDefault),
                                   json_field("l_bt", &R::l_bt), json_field("origin_transfer", &R::origin_transfer),
                                   json_field("origin_offset", &R::origin_offset, kDefault),
                                   json_field("extremity_transfer", &R::extremity_transfer),
                                   json_field("extremity_offset", &R::extremity_offset, kDefault)},
                                  8};
  return decl;
}

const JsonRecord<TendonLossesDto>& json_record_of(const TendonLossesDto*) {
  using R = TendonLossesDto;
  // Eleven values in the array form, p0 through fpk, with the defaultable relaxation among them;
  // bonded and pretension follow.
  static const JsonRecord<R> decl{
      "TendonLossesDto",
      {json_field("p0", &R::p0), json_field("mu", &R::mu), json_field("alpha", &R::alpha), json_field("k", &R::k),
       json_field("s", &R::s), json_field("delta", &R::delta), json_field("ep", &R::ep), json_field("ap", &R::ap),
       json_field("relaxation", &R::relaxation, kDefault), json_field("sigma_pi", &R::sigma_pi),
       json_field("fpk", &R::fpk), json_field("bonded", &R::bonded, kDefault),
       json_field("pretension", &R::pretension, kDefault)},
      11};
  return decl;
}

const JsonRecord<LiveTendonDto>& json_record_of(const LiveTendonDto*) {
  using R = LiveTendonDto;
  // Seven values, bar through t0; only manual_loss_credit may be left off the array form.
  static const JsonRecord<R> decl{
      "LiveTendonDto",
      {json_field("bar", &R::bar), json_field("e_start", &R::e_start), json_field("e_mid", &R::e_mid),
       json_field("e_end", &R::e_end), json_field("force", &R::force), json_field("losses", &R::losses),
       json_field("t0", &R::t0), json_field("manual_loss_credit", &R::manual_loss_credit, kDefault)},
      7};
  return decl;
}

const JsonRecord<PhaseHingeDto>& json_record_of(const PhaseHingeDto*) {
  using R = PhaseHingeDto;
  static const JsonRecord<R> decl{"PhaseHingeDto",
                                  {json_field("bar", &R::bar), json_field("end", &R::end), json_field("ry", &R::ry),
                                   json_field("rz", &R::rz), json_field("closed", &R::closed)}};
  return decl;
}

const JsonRecord<PointLoadDto>& json_record_of(const PointLoadDto*) {
  // `at` is a fraction of the bar, tested by off_the_bar once the whole load is read.
  static const JsonRecord<PointLoadDto> decl{
      "PointLoadDto", {json_field("at", &PointLoadDto::at), json_field("force", &PointLoadDto::force)}};
  return decl;
}

const JsonRecord<PatchLoadDto>& json_record_of(const PatchLoadDto*) {
  using R = PatchLoadDto;
  static const JsonRecord<R> decl{"PatchLoadDto",
                                  {json_field("x1", &R::x1), json_field("x2", &R::x2), json_field("w1", &R::w1),
                                   json_field("w2", &R::w2)}};
  return decl;
}

const JsonRecord<CubicLoadDto>& json_record_of(const CubicLoadDto*) {
  using R = CubicLoadDto;
  static const JsonRecord<R> decl{
      "CubicLoadDto", {json_field("x1", &R::x1), json_field("x2", &R::x2), json_field("density", &R::density)}};
  return decl;
}

const JsonRecord<LocalLoadDto>& json_record_of(const LocalLoadDto*) {
  using R = LocalLoadDto;
  // Each kind may be absent here; read_along_bar is what demands exactly one.
  static const JsonRecord<R> decl{"LocalLoadDto",
                                  {json_field("point", &R::point, kDefault), json_field("patch", &R::patch, kDefault),
                                   json_field("cubic", &R::cubic, kDefault)}};
  return decl;
}

const JsonRecord<ImposedStrainDto>& json_record_of(const ImposedStrainDto*) {
  using R = ImposedStrainDto;
  static const JsonRecord<R> decl{
      "ImposedStrainDto", {json_field("x1", &R::x1), json_field("x2", &R::x2), json_field("strain", &R::strain)}};
  return decl;
}

// Both members are required; `at` is tested after reading by off_the_bar.
const JsonRecord<DislocationDto>& json_record_of(const DislocationDto*) {
  static const JsonRecord<DislocationDto> decl{
      "DislocationDto", {json_field("at", &DislocationDto::at), json_field("jump", &DislocationDto::jump)}};
  return decl;
}

const JsonRecord<ImposedDto>& json_record_of(const ImposedDto*) {
  using R = ImposedDto;
  // As with local loads, the rule of exactly one kind is applied by read_along_bar.
  static const JsonRecord<R> decl{
      "ImposedDto", {json_field("strain", &R::strain, kDefault), json_field("dislocation", &R::dislocation, kDefault)}};
  return decl;
}

const JsonRecord<BarStateDto>& json_record_of(const BarStateDto*) {
  using R = BarStateDto;
  // The nine values of the array form run from bar through span_load, the layout the writer keeps
  // for bars without loads along them; local_loads and imposed go through the checking readers
  // above instead of json_field.
  static const JsonRecord<R> decl{
      "BarStateDto",
      {json_field("bar", &R::bar), json_field("length", &R::length), json_field("f_local", &R::f_local),
       json_field("d_local", &R::d_local), json_field("eiy", &R::eiy), json_field("eiz", &R::eiz),
       json_field("gasy", &R::gasy), json_field("gasz", &R::gasz), json_field("span_load", &R::span_load),
       JsonField<R>{"local_loads", kDefault, read_local_loads}, json_field("ea", &R::ea, kDefault),
       json_field("gj", &R::gj, kDefault), JsonField<R>{"imposed", kDefault, read_imposed}},
      9};
  return decl;
}

const JsonRecord<CaseStateDto>& json_record_of(const CaseStateDto*) {
  using R = CaseStateDto;
  // Every member of a case state is required.
  static const JsonRecord<R> decl{
      "CaseStateDto",
      {json_field("case_id", &R::case_id), json_field("u_full", &R::u_full), json_field("reactions", &R::reactions),
       json_field("bar_forces", &R::bar_forces), json_field("non_superposable", &R::non_superposable)}};
  return decl;
}

const JsonRecord<EtatDto>& json_record_of(const EtatDto*) {
  static const JsonRecord<EtatDto> decl{"EtatDto",
                                        {json_field("label", &EtatDto::label), json_field("state", &EtatDto::state)}};
  return decl;
}

const JsonRecord<SupportOverrideDto>& json_record_of(const SupportOverrideDto*) {
  // The text keeps only node and blocked, which is why dto_to_snapshot rebuilds each override as a
  // rigid one.
  static const JsonRecord<SupportOverrideDto> decl{
      "SupportOverrideDto",
      {json_field("node", &SupportOverrideDto::node), json_field("blocked", &SupportOverrideDto::blocked)}};
  return decl;
}

const JsonRecord<PlacementDto>& json_record_of(const PlacementDto*) {
  using R = PlacementDto;
  // Only `from` may be absent from a placement.
  static const JsonRecord<R> decl{"PlacementDto",
                                  {json_field("node", &R::node), json_field("mode", &R::mode),
                                   json_field("rule", &R::rule), json_field("offset", &R::offset),
                                   json_field("from", &R::from, kDefault)}};
  return decl;
}

const JsonRecord<SectionOverrideDto>& json_record_of(const SectionOverrideDto*) {
  // Ascending bar ids are checked on conversion, not on reading.
  static const JsonRecord<SectionOverrideDto> decl{
      "SectionOverrideDto",
      {json_field("bar", &SectionOverrideDto::bar), json_field("section", &SectionOverrideDto::section)}};
  return decl;
}

const JsonRecord<SectionStageDto>& json_record_of(const SectionStageDto*) {
  using R = SectionStageDto;
  // All six members of a section stage are required.
  static const JsonRecord<R> decl{
      "SectionStageDto",
      {json_field("bar", &R::bar), json_field("old_section", &R::old_section),
       json_field("new_section", &R::new_section), json_field("date", &R::date),
       json_field("locked_f_local", &R::locked_f_local), json_field("locked_d_local", &R::locked_d_local)}};
  return decl;
}

// Ascending cable ids are checked in dto_to_snapshot, not here.
const JsonRecord<CableStateDto>& json_record_of(const CableStateDto*) {
  static const JsonRecord<CableStateDto> decl{
      "CableStateDto", {json_field("cable", &CableStateDto::cable), json_field("l0", &CableStateDto::l0)}};
  return decl;
}

const JsonRecord<PhasingSnapshotDto>& json_record_of(const PhasingSnapshotDto*) {
  using R = PhasingSnapshotDto;
  // Fifteen values, schema_version through etats, in the same order write_snapshot_dto uses; the
  // ledgers may be absent from the text, yet dto_to_snapshot refuses a current-version snapshot
  // that lacks them.
  static const JsonRecord<R> decl{
      "PhasingSnapshotDto",
      {json_field("schema_version", &R::schema_version), json_field("provenance", &R::provenance),
       json_field("label", &R::label), json_field("model_fingerprint", &R::model_fingerprint),
       json_field("concrete_fingerprint", &R::concrete_fingerprint), json_field("t0_start", &R::t0_start),
       json_field("date", &R::date), json_field("shr_prev", &R::shr_prev),
       json_field("active_bars", &R::active_bars), json_field("active_supports", &R::active_supports),
       json_field("bar_t0", &R::bar_t0), json_field("live_tendons", &R::live_tendons),
       json_field("hinges", &R::hinges, kDefault), json_field("acc", &R::acc), json_field("etats", &R::etats),
       json_field("support_overrides", &R::support_overrides, kDefault),
       json_field("ledger_g", &R::ledger_g, kDefault), json_field("ledger_po", &R::ledger_po, kDefault),
       json_field("ledger_dp", &R::ledger_dp, kDefault),
       json_field("ledger_invalidated_by", &R::ledger_invalidated_by, kDefault),
       json_field("placements", &R::placements, kDefault),
       json_field("section_overrides", &R::section_overrides, kDefault),
       json_field("section_stages", &R::section_stages, kDefault),
       json_field("active_cables", &R::active_cables, kDefault)},
      15};
  return decl;
}

}  // namespace brq_io
