// The structural model record: nodes, bars, sections, materials, supports, cable elements,
// load cases and warping constants. Plain data, filled record by record by the builders.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace brq_model {

using Id = std::int64_t;
using OptF = std::optional<double>;

// Which degrees of freedom exist: Plane keeps dx, dy, rz; Grill keeps dz, rx, ry.
enum class AnalysisOption : std::uint8_t { Plane = 0, Grill = 1, Spatiale = 2 };
const char* option_name(AnalysisOption option);  // "Plane", "Grill", "Spatiale"

struct Vec3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  friend bool operator==(const Vec3&, const Vec3&) = default;
};

struct Node {
  Id id = 0;
  Vec3 pos;
  friend bool operator==(const Node&, const Node&) = default;
};

struct Material {
  Id id = 0;
  std::optional<std::string> name;
  double e = 0.0;            // Young's modulus
  double nu = 0.2;
  OptF rho;                  // mass density; absent means massless
  double g_dyn = 9.81;       // gravity relating weight and mass
  OptF alpha_temp;           // thermal expansion coefficient
  // The isotropic shear modulus, G = E / (2 (1 + ν)): the elements and every record that must
  // match their rigidities bit for bit take it from here.
  double shear_modulus() const { return e / ((nu + 1.0) * 2.0); }
  friend bool operator==(const Material&, const Material&) = default;
};

struct Props {
  double sx = 0.0;  // area
  OptF sy;          // reduced shear area along local y; absent: no shear deformation
  OptF sz;
  double ix = 0.0;  // torsion constant
  double iy = 0.0;
  double iz = 0.0;
  OptF ipol;
  OptF vy, wy, vz, wz;  // extreme-fibre ordinates
  OptF exty, extz;      // shear-centre offsets from the centroid
  friend bool operator==(const Props&, const Props&) = default;
};

// Section kinds. The origin station is `or_` because `or` is a C++ operator token.
struct SectionConstant {
  Props props;
  friend bool operator==(const SectionConstant&, const SectionConstant&) = default;
};
struct SectionVarLin {
  Props or_, ex;
  char axis = 'y';  // direction in which the section height varies: 'y' or 'z'
  friend bool operator==(const SectionVarLin&, const SectionVarLin&) = default;
};
struct SectionVarPara {
  Props or_, mi, ex;
  friend bool operator==(const SectionVarPara&, const SectionVarPara&) = default;
};
using SectionKind = std::variant<SectionConstant, SectionVarLin, SectionVarPara>;

struct Section {
  Id id = 0;
  std::optional<std::string> name;
  SectionKind kind;
  friend bool operator==(const Section&, const Section&) = default;
};

struct EndReleases {
  bool ry_or = false, rz_or = false, ry_ex = false, rz_ex = false;
  friend bool operator==(const EndReleases&, const EndReleases&) = default;
};

// Winkler moduli per unit length along local x, y, z and in torsion.
struct SoilProps {
  double kfx = 0.0, kfy = 0.0, kfz = 0.0, kmx = 0.0;
  friend bool operator==(const SoilProps&, const SoilProps&) = default;
};

struct SoilZone {
  SoilProps soil;
  double x_end = 0.0;  // absolute abscissa of the zone's far edge
  friend bool operator==(const SoilZone&, const SoilZone&) = default;
};

struct Bar {
  Id id = 0;
  Id n1 = 0, n2 = 0;
  Id section = 0;
  Id material = 0;
  double beta = 0.0;  // roll angle of the local frame, radians
  EndReleases releases;
  std::optional<Vec3> ecc_or, ecc_ex;  // rigid offsets of the ends from their nodes, global frame
  std::optional<SoilProps> soil;
  std::vector<SoilZone> soil_zones;    // takes precedence over `soil` when not empty
  friend bool operator==(const Bar&, const Bar&) = default;
};

using Flags6 = std::array<bool, 6>;
using OptF6 = std::array<OptF, 6>;

struct SupportRigid {
  friend bool operator==(const SupportRigid&, const SupportRigid&) = default;
};
struct SupportElasticDiag {
  OptF6 stiffness;  // kx, ky, kz, krx, kry, krz in the support frame
  friend bool operator==(const SupportElasticDiag&, const SupportElasticDiag&) = default;
};
struct SupportUnilateral {
  OptF6 signs;  // +1: reaction >= 0, -1: reaction <= 0; stored unchecked
  friend bool operator==(const SupportUnilateral&, const SupportUnilateral&) = default;
};
struct SupportElasticFull {
  std::array<double, 21> packed{};  // column-packed lower triangle of the 6x6 stiffness
  friend bool operator==(const SupportElasticFull&, const SupportElasticFull&) = default;
};
// Tags 0..3 are the variant indices.
using SupportKind = std::variant<SupportRigid, SupportElasticDiag, SupportUnilateral, SupportElasticFull>;

struct Support {
  Id node = 0;
  Flags6 blocked{};  // dx, dy, dz, rx, ry, rz
  SupportKind kind;
  OptF rot_alpha;    // support frame rotation about global Z, radians; absent counts as zero
  friend bool operator==(const Support&, const Support&) = default;
};

struct CableElement {
  Id id = 0;
  Id n1 = 0, n2 = 0;
  double l0 = 0.0;  // unstrained length
  double ea = 0.0;
  double w = 0.0;   // weight per unit unstrained length, along global -Z
  friend bool operator==(const CableElement&, const CableElement&) = default;
};

struct WarpingSection {
  Id section = 0;
  double iw = 0.0;
  double beta_x = 0.0;
  friend bool operator==(const WarpingSection&, const WarpingSection&) = default;
};

enum class LoadFrame : std::uint8_t { Global = 0, Local = 1, Projected = 2 };

using F3 = std::array<double, 3>;
using F4 = std::array<double, 4>;
using F6 = std::array<double, 6>;

namespace load {
struct NodalForce { Id node = 0; F6 values{}; friend bool operator==(const NodalForce&, const NodalForce&) = default; };
struct BarUniform { Id bar = 0; LoadFrame frame = LoadFrame::Global; F3 w{}; friend bool operator==(const BarUniform&, const BarUniform&) = default; };
struct BarLinear {
  Id bar = 0; LoadFrame frame = LoadFrame::Global; F3 w1{}, w2{}; double x1 = 0.0, x2 = 1.0;
  friend bool operator==(const BarLinear&, const BarLinear&) = default;
};
struct BarParabolic {
  Id bar = 0; LoadFrame frame = LoadFrame::Global; F3 w0{}, wmid{}, w1{};
  friend bool operator==(const BarParabolic&, const BarParabolic&) = default;
};
struct ImposedStrain {
  Id bar = 0; double eps_x = 0.0, kappa_x = 0.0, kappa_y = 0.0, kappa_z = 0.0;
  friend bool operator==(const ImposedStrain&, const ImposedStrain&) = default;
};
struct ImposedStrainLinear {
  Id bar = 0; double x1 = 0.0, x2 = 1.0; F4 e1{}, e2{};
  friend bool operator==(const ImposedStrainLinear&, const ImposedStrainLinear&) = default;
};
struct ImposedStrainParabolic {
  Id bar = 0; F4 e0{}, emid{}, e1{};
  friend bool operator==(const ImposedStrainParabolic&, const ImposedStrainParabolic&) = default;
};
struct Dislocation { Id bar = 0; double at = 0.0; F4 jump{}; friend bool operator==(const Dislocation&, const Dislocation&) = default; };
struct ShearDislocation {
  Id bar = 0; double at = 0.0, vy = 0.0, vz = 0.0;
  friend bool operator==(const ShearDislocation&, const ShearDislocation&) = default;
};
struct SupportDisp { Id node = 0; OptF6 disp; friend bool operator==(const SupportDisp&, const SupportDisp&) = default; };
struct Thermal { Id bar = 0; double dt = 0.0, gy = 0.0, gz = 0.0; friend bool operator==(const Thermal&, const Thermal&) = default; };
struct SelfWeight { F3 gravity{0.0, 0.0, -9.81}; friend bool operator==(const SelfWeight&, const SelfWeight&) = default; };
struct BarConcentrated {
  Id bar = 0; LoadFrame frame = LoadFrame::Global; double at = 0.0; F3 force{};
  friend bool operator==(const BarConcentrated&, const BarConcentrated&) = default;
};
}  // namespace load

// The tag of a load is its variant index (0 NodalForce ... 12 BarConcentrated).
using Load = std::variant<load::NodalForce, load::BarUniform, load::BarLinear, load::BarParabolic,
                          load::ImposedStrain, load::ImposedStrainLinear, load::ImposedStrainParabolic,
                          load::Dislocation, load::ShearDislocation, load::SupportDisp, load::Thermal,
                          load::SelfWeight, load::BarConcentrated>;

// The variant name used in messages ("NodalForce", "BarUniform", ...).
const char* load_kind_name(const Load& load);
const char* load_kind_name(std::size_t tag);

struct LoadCase {
  Id id = 0;
  std::optional<std::string> name;
  std::vector<Load> loads;
  friend bool operator==(const LoadCase&, const LoadCase&) = default;
};

// Everything of the model but its load cases: the structure the cases act on. A field added
// here travels with clone_without_cases unchanged.
struct ModelStructure {
  std::vector<Node> nodes;
  std::vector<Bar> bars;
  std::vector<Section> sections;
  std::vector<Material> materials;
  std::vector<Support> supports;
  std::vector<CableElement> cable_elements;
  std::vector<WarpingSection> warping_sections;
  AnalysisOption option = AnalysisOption::Spatiale;
  friend bool operator==(const ModelStructure&, const ModelStructure&) = default;
};

struct Model : ModelStructure {
  std::vector<LoadCase> load_cases;
  friend bool operator==(const Model&, const Model&) = default;
};

// Id to position maps. Lookup only: nothing depends on their iteration order.
struct Index {
  std::unordered_map<Id, std::size_t> nodes;
  std::unordered_map<Id, std::size_t> sections;
  std::unordered_map<Id, std::size_t> materials;
  std::unordered_map<Id, std::size_t> bars;
  std::unordered_map<Id, std::size_t> cable_elements;
};

// Builds the five maps; throws ModelError "duplicate {kind} id {id}" on the first repeated id
// (kinds in the order nodes, sections, materials, bars, cable elements).
Index build_index(const Model& model);

// A deep copy of every field except the load cases, which come back empty.
Model clone_without_cases(const Model& model);

}  // namespace brq_model
