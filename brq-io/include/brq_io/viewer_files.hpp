// ASCII viewer documents with all data inline: VTK PolyData (a point cloud, one vertex per point,
// with per-point scalar fields), VTK UnstructuredGrid and XDMF 3.0 (the bar mesh as two-node line
// cells, one displacement field per result case and the six bar forces of the first case).
//
// The `*_string` writers only format what they are given and never fail: NaN and infinities are
// written "NaN", "inf", "-inf", a field of the wrong length is written as it is, and a name
// character that XML cannot carry is written U+FFFD, so every document parses. The `write_*`
// paths check first (IoError::Model, nothing written) and then replace the file through a
// temporary (IoError::Read), so a failed write leaves the old file intact.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace brq_model {
struct Model;
}
namespace brq_analysis {
struct StaticResults;
}

namespace brq_io {

using ViewerPoint = std::array<double, 3>;
using ViewerCell = std::array<std::uint64_t, 2>;  // 0-based point indices, origin first

// A named scalar field: one value per point (PolyData) or per cell (UnstructuredGrid, XDMF).
struct CellScalar {
  std::string name;
  std::vector<double> values;
};

// A named vector field: one (x, y, z) per point.
struct PointVector {
  std::string name;
  std::vector<ViewerPoint> values;
};

struct VtuArrays {
  std::vector<ViewerPoint> points;
  std::vector<ViewerCell> cells;
  std::vector<PointVector> vectors;
  std::vector<CellScalar> cell_fields;
};

std::string vtp_string(std::span<const ViewerPoint> points, std::span<const CellScalar> fields);
std::string vtu_string_with_cells(std::span<const ViewerPoint> points, std::span<const ViewerCell> cells,
                                  std::span<const PointVector> vectors, std::span<const CellScalar> cell_fields);
std::string xdmf_string(std::span<const ViewerPoint> points, std::span<const ViewerCell> cells,
                        std::span<const PointVector> vectors, std::span<const CellScalar> cell_fields);

// The first non-finite item, in the order points, vector fields, cell fields: "point {} has a
// non-finite coordinate [x, y, z]", "vector field '{}' has a non-finite value", "cell field '{}'
// has a non-finite value".
void check_finite(std::span<const ViewerPoint> points, std::span<const PointVector> vectors,
                  std::span<const CellScalar> cell_fields);

// The checks of `write_vtp`: the points as in check_finite, then field by field its name (a
// character outside XML 1.0's Char production, such as a control character other than tab, line
// feed and carriage return, U+FFFE or U+FFFF, or bytes that are not UTF-8, cannot be carried), its
// length against the points, its values.
void check_vtp(std::span<const ViewerPoint> points, std::span<const CellScalar> fields);

// Points: every model node in order. Cells: every bar whose two nodes are model nodes (a repeated
// node id takes its last position). Per result case: "disp_case{id}", a node the results do not
// know giving 0 0 0. Then the six forces at the origin end of the first record of each kept bar in
// case 0, 0 for a bar that case does not hold: "N_case0" .. "Mz_case0". No fields without cases.
VtuArrays build_vtu_arrays(const brq_model::Model& model, const brq_analysis::StaticResults& results);

// write_vtu and write_xdmf run check_finite, then check every field name as write_vtp does.
void write_vtp(const std::string& path, std::span<const ViewerPoint> points, std::span<const CellScalar> fields);
void write_vtu(const std::string& path, const VtuArrays& arrays);
void write_xdmf(const std::string& path, const VtuArrays& arrays);

}  // namespace brq_io
