// The staging snapshot document (schema version 2) as plain records: one record per kind of JSON
// object, members named by their keys and standing in on-disk order. Words stay text here; the
// conversion to and from the staging state turns them into values (brq_io/snapshot.hpp).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "brq_io/json_record.hpp"
#include "brq_io/provenance.hpp"

namespace brq_io {

struct BarClockDto {
  std::int64_t bar = 0;
  double t0 = 0.0;  // days
  friend bool operator==(const BarClockDto&, const BarClockDto&) = default;
};

struct PretensionBondDto {
  std::string state;  // "on_bench" / "transferred"
  std::string law;    // "lineaire" / "parabol" / "bilineaire"
  double lg1 = 0.0;   // bilinear law only, else 0.0
  double alpha = 0.0;
  double l_bt = 0.0;
  bool origin_transfer = false;
  double origin_offset = 0.0;
  bool extremity_transfer = false;
  double extremity_offset = 0.0;
  friend bool operator==(const PretensionBondDto&, const PretensionBondDto&) = default;
};

struct TendonLossesDto {
  double p0 = 0.0;
  double mu = 0.0;
  double alpha = 0.0;
  double k = 0.0;
  double s = 0.0;
  double delta = 0.0;
  double ep = 0.0;
  double ap = 0.0;
  std::optional<std::string> relaxation;  // null: no relaxation class
  double sigma_pi = 0.0;
  double fpk = 0.0;
  bool bonded = true;
  std::optional<PretensionBondDto> pretension;  // absent for a post-tensioned tendon
  friend bool operator==(const TendonLossesDto&, const TendonLossesDto&) = default;
};

struct LiveTendonDto {
  std::int64_t bar = 0;
  double e_start = 0.0;
  double e_mid = 0.0;
  double e_end = 0.0;
  double force = 0.0;
  TendonLossesDto losses;
  double t0 = 0.0;
  double manual_loss_credit = 0.0;
  friend bool operator==(const LiveTendonDto&, const LiveTendonDto&) = default;
};

struct PhaseHingeDto {
  std::int64_t bar = 0;
  std::string end;  // "origin" / "extremity"
  bool ry = false;
  bool rz = false;
  bool closed = false;
  friend bool operator==(const PhaseHingeDto&, const PhaseHingeDto&) = default;
};

// The loads along a bar that its span polynomials cannot describe, one kind per entry: written as
// an object holding exactly one of `point`, `patch`, `cubic`.
struct PointLoadDto {
  double at = 0.0;
  std::array<double, 3> force{};
  friend bool operator==(const PointLoadDto&, const PointLoadDto&) = default;
};

struct PatchLoadDto {
  double x1 = 0.0;
  double x2 = 1.0;
  std::array<double, 3> w1{};
  std::array<double, 3> w2{};
  friend bool operator==(const PatchLoadDto&, const PatchLoadDto&) = default;
};

struct CubicLoadDto {
  double x1 = 0.0;
  double x2 = 1.0;
  std::array<std::array<double, 4>, 4> density{};  // per power of ξ: x, y, z, torque
  friend bool operator==(const CubicLoadDto&, const CubicLoadDto&) = default;
};

struct LocalLoadDto {
  std::optional<PointLoadDto> point;
  std::optional<PatchLoadDto> patch;
  std::optional<CubicLoadDto> cubic;
  friend bool operator==(const LocalLoadDto&, const LocalLoadDto&) = default;
};

// The deformations imposed between a bar's ends that its end state does not give, one kind per
// entry: written as an object holding exactly one of `strain`, `dislocation`.
struct ImposedStrainDto {
  double x1 = 0.0;
  double x2 = 1.0;
  std::array<std::array<double, 3>, 4> strain{};  // εx, κx, κy, κz: a, b, c of a + b·t + c·t²
  friend bool operator==(const ImposedStrainDto&, const ImposedStrainDto&) = default;
};

struct DislocationDto {
  double at = 0.0;
  std::array<double, 6> jump{};  // axial gap, twist, w′ and v′ kinks, v and w slips
  friend bool operator==(const DislocationDto&, const DislocationDto&) = default;
};

struct ImposedDto {
  std::optional<ImposedStrainDto> strain;
  std::optional<DislocationDto> dislocation;
  friend bool operator==(const ImposedDto&, const ImposedDto&) = default;
};

struct BarStateDto {
  std::int64_t bar = 0;
  double length = 0.0;
  std::array<double, 12> f_local{};
  std::array<double, 12> d_local{};
  double eiy = 0.0;
  double eiz = 0.0;
  double gasy = 0.0;
  double gasz = 0.0;
  std::array<std::array<double, 3>, 3> span_load{};
  std::vector<LocalLoadDto> local_loads;  // written only when not empty
  std::optional<double> ea;               // E·A, written only when present
  std::optional<double> gj;               // G·J, written only when present
  std::vector<ImposedDto> imposed;        // written only when not empty
  friend bool operator==(const BarStateDto&, const BarStateDto&) = default;
};

struct CaseStateDto {
  std::int64_t case_id = 0;
  std::vector<double> u_full;
  std::vector<double> reactions;
  std::vector<BarStateDto> bar_forces;
  bool non_superposable = false;
  friend bool operator==(const CaseStateDto&, const CaseStateDto&) = default;
};

struct EtatDto {
  std::string label;
  CaseStateDto state;
  friend bool operator==(const EtatDto&, const EtatDto&) = default;
};

struct SupportOverrideDto {
  std::int64_t node = 0;
  std::array<bool, 6> blocked{};  // dx, dy, dz, rx, ry, rz
  friend bool operator==(const SupportOverrideDto&, const SupportOverrideDto&) = default;
};

struct PlacementDto {
  std::int64_t node = 0;
  std::string mode;  // "rel" / "abs"
  std::string rule;  // "rigid_lever" / "pcp_compat_plain_copy"
  std::array<double, 6> offset{};
  std::optional<std::int64_t> from;  // the carrier node, null when none
  friend bool operator==(const PlacementDto&, const PlacementDto&) = default;
};

struct SectionOverrideDto {
  std::int64_t bar = 0;
  std::int64_t section = 0;
  friend bool operator==(const SectionOverrideDto&, const SectionOverrideDto&) = default;
};

struct SectionStageDto {
  std::int64_t bar = 0;
  std::int64_t old_section = 0;
  std::int64_t new_section = 0;
  double date = 0.0;
  std::array<double, 12> locked_f_local{};
  std::array<double, 12> locked_d_local{};
  friend bool operator==(const SectionStageDto&, const SectionStageDto&) = default;
};

struct CableStateDto {
  std::int64_t cable = 0;
  double l0 = 0.0;
  friend bool operator==(const CableStateDto&, const CableStateDto&) = default;
};

struct PhasingSnapshotDto {
  std::uint32_t schema_version = 0;
  Provenance provenance;
  std::string label;
  std::uint64_t model_fingerprint = 0;
  std::uint64_t concrete_fingerprint = 0;
  double t0_start = 0.0;
  double date = 0.0;
  double shr_prev = 0.0;
  std::vector<std::int64_t> active_bars;
  std::vector<std::int64_t> active_supports;
  std::vector<BarClockDto> bar_t0;
  std::vector<LiveTendonDto> live_tendons;
  std::vector<PhaseHingeDto> hinges;
  CaseStateDto acc;
  std::vector<EtatDto> etats;
  std::vector<SupportOverrideDto> support_overrides;
  std::optional<CaseStateDto> ledger_g;  // absent or null only in a damaged document
  std::optional<CaseStateDto> ledger_po;
  std::optional<CaseStateDto> ledger_dp;
  std::optional<std::string> ledger_invalidated_by;
  std::vector<PlacementDto> placements;
  std::vector<SectionOverrideDto> section_overrides;
  std::vector<SectionStageDto> section_stages;
  std::vector<CableStateDto> active_cables;
  friend bool operator==(const PhasingSnapshotDto&, const PhasingSnapshotDto&) = default;
};

const JsonRecord<BarClockDto>& json_record_of(const BarClockDto*);
const JsonRecord<PretensionBondDto>& json_record_of(const PretensionBondDto*);
const JsonRecord<TendonLossesDto>& json_record_of(const TendonLossesDto*);
const JsonRecord<LiveTendonDto>& json_record_of(const LiveTendonDto*);
const JsonRecord<PhaseHingeDto>& json_record_of(const PhaseHingeDto*);
const JsonRecord<PointLoadDto>& json_record_of(const PointLoadDto*);
const JsonRecord<PatchLoadDto>& json_record_of(const PatchLoadDto*);
const JsonRecord<CubicLoadDto>& json_record_of(const CubicLoadDto*);
const JsonRecord<LocalLoadDto>& json_record_of(const LocalLoadDto*);
const JsonRecord<ImposedStrainDto>& json_record_of(const ImposedStrainDto*);
const JsonRecord<DislocationDto>& json_record_of(const DislocationDto*);
const JsonRecord<ImposedDto>& json_record_of(const ImposedDto*);
const JsonRecord<BarStateDto>& json_record_of(const BarStateDto*);
const JsonRecord<CaseStateDto>& json_record_of(const CaseStateDto*);
const JsonRecord<EtatDto>& json_record_of(const EtatDto*);
const JsonRecord<SupportOverrideDto>& json_record_of(const SupportOverrideDto*);
const JsonRecord<PlacementDto>& json_record_of(const PlacementDto*);
const JsonRecord<SectionOverrideDto>& json_record_of(const SectionOverrideDto*);
const JsonRecord<SectionStageDto>& json_record_of(const SectionStageDto*);
const JsonRecord<CableStateDto>& json_record_of(const CableStateDto*);
const JsonRecord<PhasingSnapshotDto>& json_record_of(const PhasingSnapshotDto*);

// The records as text: two-space pretty JSON, members in on-disk order, no final line feed; a
// `pretension` is written only when present, `local_loads` and `imposed` only when not empty.
std::string write_snapshot_dto(const PhasingSnapshotDto& document);

}  // namespace brq_io
