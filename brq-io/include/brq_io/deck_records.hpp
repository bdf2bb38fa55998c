// The records of the YAML model deck, holding the deck as written: words not interpreted, ids not
// resolved. Each record keeps the position of its mapping for the messages of later checks.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "brq_io/io_error.hpp"
#include "brq_io/yaml_tree.hpp"
#include "brq_model/model.hpp"
#include "brq_model/section_variation.hpp"

namespace brq_io {

using OptF = std::optional<double>;
using Reals3 = std::array<double, 3>;
using Reals4 = std::array<double, 4>;
using Reals5 = std::array<double, 5>;

// A value of any form, read and not kept: only its shape and place are recorded.
struct AnyValue {
  enum class Shape { Null, EmptySequence, EmptyMapping, Content };
  Shape shape = Shape::Null;
  SourcePos pos;
};

struct NodeDto {
  std::int64_t id = 0;
  double x = 0.0, y = 0.0, z = 0.0;
  SourcePos pos;
};

struct MaterialDto {
  std::int64_t id = 0;
  std::optional<std::string> name;
  double E = 0.0;
  double nu = 0.2;
  OptF rho;
  double g_dyn = 9.81;
  OptF alpha_temp;
  SourcePos pos;
};

struct PropsDto {
  OptF sx, sy, sz, ix, iy, iz, ipol, vy, wy, vz, wz, exty, extz;
  SourcePos pos;
};

struct SectionDto {
  std::int64_t id = 0;
  std::optional<std::string> name;
  std::string kind;
  std::optional<PropsDto> props, props_or, props_mi, props_ex;
  std::optional<std::string> axis;
  SourcePos pos;
};

struct BarDto {
  std::int64_t id = 0, n1 = 0, n2 = 0, section = 0, material = 0;
  double beta = 0.0;
  std::vector<std::string> releases;
  std::optional<Reals3> ecc_or, ecc_ex;
  std::optional<Reals4> soil;
  std::vector<Reals5> soil_zones;
  SourcePos pos;
};

struct SupportDto {
  std::int64_t node = 0;
  std::vector<std::string> fixed;
  std::optional<std::vector<double>> elastic_diag, elastic_full;
  OptF rot_alpha;
  SourcePos pos;
};

struct CableElementDto {
  std::int64_t id = 0, n1 = 0, n2 = 0;
  double l0 = 0.0, ea = 0.0, w = 0.0;
  SourcePos pos;
};

struct LoadDto {
  std::string type;
  std::optional<std::int64_t> node, bar;
  double fx = 0.0, fy = 0.0, fz = 0.0, mx = 0.0, my = 0.0, mz = 0.0;
  std::string frame = "global";
  OptF dx, dy, dz, rx, ry, rz;
  double dt = 0.0, gy = 0.0, gz = 0.0, gx = 0.0, at = 0.0;
  std::optional<Reals3> w1, w2, wmid;
  double eps_x = 0.0, kappa_x = 0.0, kappa_y = 0.0, kappa_z = 0.0;
  double x1 = 0.0, x2 = 1.0;
  std::optional<Reals4> e1, e2, jump;
  double vy = 0.0, vz = 0.0;
  SourcePos pos;
};

struct LoadCaseDto {
  std::int64_t id = 0;
  std::optional<std::string> name;
  std::vector<LoadDto> loads;
  SourcePos pos;
};

struct StudySectionDto {
  std::int64_t bar = 0;
  std::optional<std::string> name;
  std::optional<std::uint64_t> divisions;
  std::optional<std::vector<double>> rel, abs;
  SourcePos pos;

  // One model study section; IoError::Model unless exactly one abscissa mode is set, and for
  // divisions or abscissae that the study recovery would refuse.
  brq_model::StudySection into_study() &&;
};

struct ModelDto {
  std::string option;
  std::optional<AnyValue> units;
  std::vector<MaterialDto> materials;
  std::vector<SectionDto> sections;
  std::vector<NodeDto> nodes;
  std::vector<BarDto> bars;
  std::vector<SupportDto> supports;
  std::vector<CableElementDto> cable_elements;
  std::vector<LoadCaseDto> load_cases;
  std::vector<StudySectionDto> study;
  std::optional<AnyValue> combinations, envelopes;
  SourcePos pos;

  // The model of the deck, or IoError::Model with the first problem of its words and list sizes.
  brq_model::Model lower() &&;
};

// The deck text read into its records. `source` names the text in messages ("<string>" or a path).
ModelDto read_deck_yaml(std::string_view text, const std::string& source = "<string>");

}  // namespace brq_io
