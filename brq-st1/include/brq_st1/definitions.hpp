// The definition records of the lenient blocks (spectra, damping, ground motions, reinforcing
// steel, fire actions and fire cross-sections) and the open blocks that collect them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "brq_fire/curves/exposure_curve.hpp"

namespace brq_st1::builder {

// An EN 1998-1 shape: a design spectrum (q) when `design` is set, else elastic (eta).
struct Ec8Shape {
  bool design = false;
  double ag = 0.0, soil = 1.0, tb = 0.0, tc = 0.0, td = 0.0, q_or_eta = 1.0, beta = 0.2;
  friend bool operator==(const Ec8Shape&, const Ec8Shape&) = default;
};

// (period, acceleration) pairs in row order.
struct TableShape {
  std::vector<std::pair<double, double>> points;
  friend bool operator==(const TableShape&, const TableShape&) = default;
};

struct SpectrumComponent {
  std::variant<Ec8Shape, TableShape> shape;
  bool nonstandard = false;
  // 0 both horizontal directions, 1 X, 2 Y, 3 vertical.
  std::uint8_t direction = 0;
  friend bool operator==(const SpectrumComponent&, const SpectrumComponent&) = default;
};

struct SpectrumDef {
  std::vector<SpectrumComponent> components;
  std::int64_t id = 0;
  friend bool operator==(const SpectrumDef&, const SpectrumDef&) = default;
};

struct ResponseDef {
  std::int64_t id = 0;
  std::int64_t spectre = 0;
  double x = 0.0, y = 0.0, z = 0.0;
  // 0 LIN, 1 SRSS, 2 CQC.
  std::uint8_t combination = 1;
  friend bool operator==(const ResponseDef&, const ResponseDef&) = default;
};

struct SpectreAccum {
  std::vector<SpectrumComponent> components;
  std::vector<std::array<double, 4>> points;  // (period, ax, ay, az)
  std::int64_t id = 0;
  double factor = 1.0;
  // 0 none, 1 EUROCODE, 2 EUROCODE REDUIT, 3 ACCELERATION.
  std::uint8_t mode = 0;
};

struct ResponseAccum {
  ResponseDef def;
  bool has_spectre = false;
  bool has_combination = false;
};

struct DampingDef {
  // 0 AUTOMATIQUE (Rayleigh), 1 MODE, 2 ENERGIE.
  std::uint32_t kind = 2;
  double ksi_or_mass = 0.05;
  double stiffness = 0.0;
  std::int64_t id = 0;
  double pond = 1.0;
  friend bool operator==(const DampingDef&, const DampingDef&) = default;
};

struct DampingAccum {
  DampingDef def;
  bool has_kind = false;
};

struct Accelerogram {
  // 0, 1, 2 for METHODE 1, 2, 3.
  std::uint32_t scheme = 0;
  double alpha = 0.0;
  std::vector<std::array<double, 3>> samples;
  std::int64_t id = 0;
  double dt = 0.0;
  double pond = 1.0;
  friend bool operator==(const Accelerogram&, const Accelerogram&) = default;
};

struct AccelAccum {
  Accelerogram def;
  bool sampling = false;
};

struct AcierDef {
  std::int64_t number = 0;
  std::optional<std::string> name;
  std::string class_ = "N_hot";
  double area = 0.0;
  double e = 200000.0;
  double fyk = 500.0;
  friend bool operator==(const AcierDef&, const AcierDef&) = default;
};

struct ArmatureLayer {
  std::int64_t acier = 0;
  std::int64_t count = 1;
  double cover = 0.0;
  bool bottom = true;
  friend bool operator==(const ArmatureLayer&, const ArmatureLayer&) = default;
};

struct ArmatureDef {
  std::int64_t number = 0;
  std::optional<std::string> name;
  std::vector<ArmatureLayer> layers;
  friend bool operator==(const ArmatureDef&, const ArmatureDef&) = default;
};

struct FeuDef {
  std::int64_t number = 0;
  std::optional<std::string> name;
  std::optional<double> temperature;
  double duration = 0.0;
  friend bool operator==(const FeuDef&, const FeuDef&) = default;
};

struct IncendieDef {
  std::int64_t number = 0;
  std::int64_t feu = 0;
  std::int64_t charg = 0;
  friend bool operator==(const IncendieDef&, const IncendieDef&) = default;
};

struct IncendieAccum {
  std::int64_t number = 0;
  std::optional<std::int64_t> feu, charg;
};

// A lowered fire boundary condition; no curve means an adiabatic face.
struct ExpositionDef {
  std::int64_t number = 0;
  std::optional<brq_fire::curves::ExposureCurve> curve;
  double protection = 0.0;
};

enum class ExposureType : std::uint8_t { None, Standard, Hydrocarbon, ModifiedHydrocarbon, Temp, Table };

struct ExpositionAccum {
  std::int64_t number = 0;
  std::optional<double> temperature;
  std::optional<double> protection;
  std::vector<std::pair<double, double>> knots;
  bool adiabatic = false;
  ExposureType type = ExposureType::None;
};

struct SlabShape {
  double thickness = 1.0;
  double width = 1.0;
  std::int64_t top_exposure = 0;
  std::int64_t bottom_exposure = 0;
  friend bool operator==(const SlabShape&, const SlabShape&) = default;
};

struct PolygonShape {
  std::vector<std::pair<double, double>> points;  // (y, z)
  std::vector<std::int64_t> point_exposures;
  friend bool operator==(const PolygonShape&, const PolygonShape&) = default;
};

struct FireSectionDef {
  std::int64_t number = 0;
  std::optional<std::string> name;
  std::optional<std::int64_t> armature;
  double mesh = 0.01;
  std::int64_t material = 0;
  std::variant<SlabShape, PolygonShape> shape;
  friend bool operator==(const FireSectionDef&, const FireSectionDef&) = default;
};

struct SectionAccum {
  std::int64_t number = 0;
  std::optional<std::string> name;
  std::optional<double> thickness;
  std::optional<std::int64_t> top_exposure, bottom_exposure;
  std::vector<std::pair<double, double>> points;
  std::vector<std::int64_t> point_exposures;
  double width = 1.0;
  double mesh = 0.01;
  std::int64_t material = 0;
  bool polygon = false;
};

// A time-dependent concrete: its creep and shrinkage code, strength, cement and climate, and the
// values only the fire analysis reads.
struct MaterialDef {
  std::int64_t number = 0;
  std::optional<std::string> name;
  std::string code = "ec2";
  double fck = 0.0;
  std::string cement = "normal";
  std::optional<double> rh, h0, alpha_temp, rho_feu, emissivity, uu;
  std::optional<std::string> aggregate;
  bool shrinkage = false;
  bool creep = false;
  friend bool operator==(const MaterialDef&, const MaterialDef&) = default;
};

struct MaterialAccum {
  MaterialDef def;
  std::optional<double> rho;
  // The last number written after E: the modulus comes from FCK all the same.
  std::optional<double> dropped_e;
};

// E = 22000 ((fck + 8) / 10)^0.3 for a strength, else 35000.
double concrete_modulus(double fck);
// The creep codes a script's Concrete accepts.
bool is_concrete_code(std::string_view code);
// Whether the script gets a Concrete for the block: its creep and shrinkage laws need a strength.
inline bool has_time_law(const MaterialDef& def) { return def.fck > 0.0; }

// A prestressing steel.
struct PrecDef {
  std::int64_t number = 0;
  std::optional<std::string> name;
  std::optional<double> area, tension, e, rg, r1000;
  std::optional<std::string> pretension;
  std::optional<double> anchor_length, anchor_length_first, coef;
  friend bool operator==(const PrecDef&, const PrecDef&) = default;
};

// One tendon: the bars it runs along, its steel and its passage points (x, y, z).
struct CableDef {
  std::int64_t number = 0;
  std::vector<std::int64_t> bars;
  std::vector<std::array<double, 3>> points;
  std::int64_t prec = 0;
  std::int64_t subdivisions = 1;
  friend bool operator==(const CableDef&, const CableDef&) = default;
};

struct CableAccum {
  CableDef def;
  bool trace = false;
};

// The carriageway that carries traffic: its bars, width and classes.
struct TablierDef {
  std::vector<std::int64_t> bars;
  double width = -0.0;
  std::uint32_t bridge_class = 1;
  std::uint32_t traffic_class = 1;
  friend bool operator==(const TablierDef&, const TablierDef&) = default;
};

struct TablierAccum {
  std::vector<double> strips;
  std::vector<std::int64_t> bars;
  std::optional<std::uint32_t> bridge_class, traffic_class;
  bool strip_rows = false;
};

// One source of an envelope: 0 CHARG, 1 ENV, 2 COMB, 3 SURCH, 4 SPECTRE, 5 ETAT, 6 PHASAGE,
// 7 not resolvable.
struct EnvTerm {
  std::uint8_t source = 7;
  std::vector<std::int64_t> ids;
  double cfmin = 1.0, cfmax = 1.0;
  friend bool operator==(const EnvTerm&, const EnvTerm&) = default;
};

struct EnvDef {
  std::int64_t number = 0;
  std::optional<std::string> name;
  bool comb = false;
  std::vector<EnvTerm> terms;
  friend bool operator==(const EnvDef&, const EnvDef&) = default;
};

struct EnvAccum {
  EnvDef def;
  std::optional<std::uint8_t> source;
};

// The analysis requests EXEC MODE and EXEC FLAMBEMENT leave for the script.
struct ModeRequest {
  // The count written after MODE; absent when none was.
  std::optional<std::uint64_t> count;
  friend bool operator==(const ModeRequest&, const ModeRequest&) = default;
};

struct FlambementRequest {
  std::uint64_t modes = 2;
  // Load-case positions: the constant reference load, and the one whose multiplier is sought.
  std::optional<std::size_t> cte_case;
  std::size_t var_case = 0;
  friend bool operator==(const FlambementRequest&, const FlambementRequest&) = default;
};

// One load row of a staging block's inner CHARG: a nodal load, or a uniform load on bars.
namespace phase_load {
struct Noeud {
  std::int64_t node = 0;
  double fx = 0.0, fy = 0.0, fz = 0.0, mx = 0.0, my = 0.0, mz = 0.0;
  friend bool operator==(const Noeud&, const Noeud&) = default;
};
struct Barre {
  double fx = 0.0, fy = 0.0, fz = 0.0;
  std::vector<std::int64_t> bars;
  friend bool operator==(const Barre&, const Barre&) = default;
};
}  // namespace phase_load
using PhaseLoadDef = std::variant<phase_load::Noeud, phase_load::Barre>;

// The events of a staging block, in line order.
namespace phase {
struct ActiverBarres {
  std::vector<std::int64_t> bars;
  friend bool operator==(const ActiverBarres&, const ActiverBarres&) = default;
};
struct ActiverAppuis {
  friend bool operator==(const ActiverAppuis&, const ActiverAppuis&) = default;
};
struct Date {
  double t = 0.0;
  friend bool operator==(const Date&, const Date&) = default;
};
struct Tendre {
  std::vector<std::int64_t> cables;
  bool banc = false;
  friend bool operator==(const Tendre&, const Tendre&) = default;
};
struct Relacher {
  std::vector<std::int64_t> cables;
  friend bool operator==(const Relacher&, const Relacher&) = default;
};
struct Etat {
  std::string label;
  friend bool operator==(const Etat&, const Etat&) = default;
};
struct Charg {
  std::vector<PhaseLoadDef> loads;
  friend bool operator==(const Charg&, const Charg&) = default;
};
}  // namespace phase
using PhaseEvt = std::variant<phase::ActiverBarres, phase::ActiverAppuis, phase::Date, phase::Tendre,
                              phase::Relacher, phase::Etat, phase::Charg>;

struct PhasageDef {
  std::vector<PhaseEvt> events;
  std::optional<std::string> title;
  std::int64_t id = 0;
  friend bool operator==(const PhasageDef&, const PhasageDef&) = default;
};

// The open staging block; `pending_loads` is present while an inner CHARG is open.
struct PhasageAccum {
  std::vector<PhaseEvt> events;
  std::optional<std::string> title;
  std::optional<std::vector<PhaseLoadDef>> pending_loads;
  std::int64_t id = 0;
};

// The area, centroidal second moments and centroid of a fire section's geometry.
struct SectionGeometry {
  double a = 0.0, iyy = 0.0, izz = 0.0;
  double yc = 0.0, zc = 0.0;
};
SectionGeometry slab_geometry(double thickness, double width);
// A closed polygon of (y, z) points in either winding; degenerate ones give zeros.
SectionGeometry polygon_geometry(const std::vector<std::pair<double, double>>& points);

}  // namespace brq_st1::builder
