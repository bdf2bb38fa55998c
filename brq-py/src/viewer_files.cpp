// `PointScalar`, `vtp_string` and `write_vtp`: fibre-section point clouds as VTK PolyData.
#include "brq_py/viewer_files.hpp"

#include "brq_model/number_text.hpp"
#include "brq_io/io_error.hpp"
#include "brq_py/engine_errors.hpp"
#include "brq_py/functions.hpp"
#include "py_values.hpp"
#include "value_text.hpp"

namespace brasquel {

namespace {

using brq_io::CellScalar;
using brq_io::ViewerPoint;

CellScalar make_point_scalar(std::string name, std::vector<double> values) {
  return CellScalar{std::move(name), std::move(values)};
}
constexpr Method kPointScalarNew{
    Sig{"PointScalar", str("name"), arg("values", convert::f64_list)}, &make_point_scalar};

Ref repr(const CellScalar& self) {
  return values::text("PointScalar(name=" + quoted_text(self.name) +
                      brq_model::fmt(", n={})", self.values.size()));
}

ClassSpec point_scalar_spec() {
  return {.name = "PointScalar",
          .doc = "A per-point scalar field for fibre-section PolyData export: a name and one value per point,\n"
                 "in the order of the `points` given to `vtp_string` or `write_vtp`.",
          .init = constructor<CellScalar, kPointScalarNew>(),
          .slots = {repr_slot<CellScalar, repr>()}};
}

std::vector<ViewerPoint> points_arg(PyObject* object) { return convert::list(object, convert::f64_array<3>); }
std::vector<CellScalar> scalars_arg(PyObject* object) {
  return convert::list(object, copy_arg<CellScalar, point_scalar_class>);
}

Ref vtp_string(const std::vector<ViewerPoint>& points, const std::vector<CellScalar>& scalars) {
  return values::text(brq_io::vtp_string(points, scalars));
}
constexpr Method kVtpString{
    Sig{"vtp_string", arg("points", points_arg), arg("scalars", scalars_arg)}, &vtp_string,
    "The VTK PolyData document of a point cloud: one vertex per point of `points` ((x, y, z) each) and\n"
    "one named scalar field per `PointScalar` of `scalars`. No check is made: a non-finite value is\n"
    "written NaN, inf or -inf."};

Ref write_vtp(const std::string& path, const std::vector<ViewerPoint>& points,
              const std::vector<CellScalar>& scalars) {
  try {
    brq_io::write_vtp(path, points, scalars);
  } catch (const brq_io::IoError& error) {
    throw verr(error);
  }
  return none();
}
constexpr Method kWriteVtp{
    Sig{"write_vtp", str("path"), arg("points", points_arg), arg("scalars", scalars_arg)}, &write_vtp,
    "Write the `vtp_string` document to `path`, after checking that every coordinate and value is\n"
    "finite and that every field has one value per point."};

}  // namespace

ClassDef& point_scalar_class() { return class_def<CellScalar, point_scalar_spec>(); }
PyMethodDef* vtp_string_function() { return function_def<kVtpString>(); }
PyMethodDef* write_vtp_function() { return function_def<kWriteVtp>(); }

}  // namespace brasquel
