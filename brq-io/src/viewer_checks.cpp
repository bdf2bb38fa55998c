// The checks that run before a viewer document is written to a file, and the write paths.
#include <algorithm>
#include <cmath>

#include "brq_io/io_error.hpp"
#include "brq_io/text_file.hpp"
#include "brq_io/viewer_files.hpp"
#include "brq_model/number_text.hpp"
#include "xml_chars.hpp"

namespace brq_io {
namespace {

// A plain one-parameter function, so it can be handed to std::ranges::all_of as a single callable.
bool finite(double v) { return std::isfinite(v); }
bool finite_point(const ViewerPoint& p) { return std::ranges::all_of(p, finite); }

void check_points(std::span<const ViewerPoint> points) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    const ViewerPoint& p = points[i];
    if (finite_point(p)) continue;
    // i is the point's position in the span, not a node id, and only the first bad point is
    // reported.
    throw IoError::model(brq_model::fmt("point {} has a non-finite coordinate [{}, {}, {}]", i,
                                        brq_model::num_short(p[0]), brq_model::num_short(p[1]),
                                        brq_model::num_short(p[2])));
  }
}

// A field name the documents could carry only altered: "{kind} '{name}' has a name with {what}
// that XML cannot carry", the name written as detail::xml_display shows it.
void check_field_name(const char* kind, const std::string& name) {
  // Only the first character XML cannot carry is named, through the phrase that
  // detail::xml_uncarried returns.
  if (const auto what = detail::xml_uncarried(name))
    throw IoError::model(brq_model::fmt("{} '{}' has a name with {} that XML cannot carry", kind,
                                        detail::xml_display(name), *what));
}

void check_vtu_names(const VtuArrays& arrays) {
  for (const PointVector& field : arrays.vectors) check_field_name("vector field", field.name);
  for (const CellScalar& field : arrays.cell_fields) check_field_name("cell field", field.name);
}

}  // namespace

// Points first, then each vector field, then each cell field; the first failure throws, so one
// message names one fault. Field lengths are not compared with point or cell counts here.
void check_finite(std::span<const ViewerPoint> points, std::span<const PointVector> vectors,
                  std::span<const CellScalar> cell_fields) {
  check_points(points);
  for (const PointVector& field : vectors) {
    if (!std::ranges::all_of(field.values, finite_point)) {
      throw IoError::model(brq_model::fmt("vector field '{}' has a non-finite value", field.name));
    }
  }
  for (const CellScalar& field : cell_fields) {
    if (!std::ranges::all_of(field.values, finite)) {
      throw IoError::model(brq_model::fmt("cell field '{}' has a non-finite value", field.name));
    }
  }
}

// For each field the name is checked first, then its length, then its values. With 3 points, a
// field 'T' of 2 values throws "scalar field 'T' has 2 values but there are 3 points".
void check_vtp(std::span<const ViewerPoint> points, std::span<const CellScalar> fields) {
  check_points(points);
  for (const CellScalar& field : fields) {
    check_field_name("scalar field", field.name);
    if (field.values.size() != points.size()) {
      throw IoError::model(brq_model::fmt("scalar field '{}' has {} values but there are {} points", field.name,
                                          field.values.size(), points.size()));
    }
    if (!std::ranges::all_of(field.values, finite)) {
      throw IoError::model(brq_model::fmt("scalar field '{}' has a non-finite value", field.name));
    }
  }
}

void write_vtp(const std::string& path, std::span<const ViewerPoint> points, std::span<const CellScalar> fields) {
  // Every check runs before the text is built, so a rejected document writes nothing to the file.
  check_vtp(points, fields);
  write_text_file(path, vtp_string(points, fields));
}

void write_vtu(const std::string& path, const VtuArrays& arrays) {
  // Values are checked before names: a field that breaks both rules reports its non-finite value.
  check_finite(arrays.points, arrays.vectors, arrays.cell_fields);
  check_vtu_names(arrays);
  write_text_file(path, vtu_string_with_cells(arrays.points, arrays.cells, arrays.vectors, arrays.cell_fields));
}

void write_xdmf(const std::string& path, const VtuArrays& arrays) {
  // The same checks as write_vtu, since both documents carry the same arrays.
  check_finite(arrays.points, arrays.vectors, arrays.cell_fields);
  check_vtu_names(arrays);
  write_text_file(path, xdmf_string(arrays.points, arrays.cells, arrays.vectors, arrays.cell_fields));
}

}  // namespace brq_io
