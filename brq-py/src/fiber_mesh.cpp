// `FiberMesh`: the Voronoi fibre mesh of a section polygon, built from given germs or from a germ
// grid, and its read-only queries.
#include <cmath>
#include <vector>

#include "brq_fiber/mesh/mesh_error.hpp"
#include "brq_model/number_text.hpp"

#include "brq_fiber/mesh/fiber_mesh.hpp"
#include "brq_py/fire.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_fiber::mesh::FiberMesh;
using brq_fiber::mesh::Point;
using Points = std::vector<std::array<double, 2>>;

Ref germ_grid(const Points& polygon, double spacing) {
  if (!(std::isfinite(spacing) && spacing > 0.0))
    throw TextError(brq_model::fmt("germ spacing must be finite and > 0, got {}", spacing));
  const double candidates = brq_fiber::mesh::grid_candidate_count(polygon, spacing);
  if (candidates > brq_fiber::mesh::max_grid_candidates)
    throw brq_fiber::mesh::MeshError(brq_fiber::mesh::MeshError::GridTooLarge{spacing, candidates});
  return values::list_of(brq_fiber::mesh::grid_germs(polygon, spacing),
                         [](const Point& p) { return values::f64_tuple(p); });
}
constexpr Method kGridGerms{Sig{"grid_germs", arg("polygon", convert::f64_tuple_list<2>), f64("spacing")},
                            &germ_grid,
                            "Cell centres of a grid of about `spacing` strictly inside a counter-clockwise convex\n"
                            "polygon, rows by z ascending, y ascending within a row."};

Ref build(const Points& polygon, const Points& germs, double min_facet) {
  return make_instance(fiber_mesh_class(), FiberMesh::build(polygon, germs, min_facet));
}
constexpr Method kBuild{Sig{"fiber_mesh", arg("polygon", convert::f64_tuple_list<2>),
                            arg("germs", convert::f64_tuple_list<2>), f64("min_facet", 0.0)},
                        &build, "The Voronoi cells of the germs clipped to a convex counter-clockwise polygon."};

Ref build_section(const Points& polygon, double spacing, double min_facet) {
  return make_instance(fiber_mesh_class(), FiberMesh::build_section(polygon, spacing, min_facet));
}
constexpr Method kBuildSection{Sig{"fire_section_mesh", arg("polygon", convert::f64_tuple_list<2>), f64("spacing"),
                                   f64("min_facet", 0.0)},
                               &build_section,
                               "The mesh of any simple counter-clockwise polygon from germ grids of `spacing`;\n"
                               "a non-convex polygon is ear-clipped, its triangles meshed apart and joined across\n"
                               "the seams, so heat crosses them."};

Ref area(const FiberMesh& m) {
  double total = 0.0;
  for (const double a : m.areas) total += a;
  return values::f64(total);
}
constexpr Method kArea{Sig{"area"}, &area, "Sum of the cell areas."};

Ref areas(const FiberMesh& m) { return values::f64_list(m.areas); }
constexpr Method kAreas{Sig{"areas"}, &areas, "Cell area per fibre, in fibre order."};

Ref germs(const FiberMesh& m) {
  return values::list_of(m.germs, [](const Point& p) { return values::f64_tuple(p); });
}
constexpr Method kGerms{Sig{"germs"}, &germs, "Germ (y, z) per fibre, in fibre order."};

Ref num_edges(const FiberMesh& m) { return values::u64(m.polygon.size()); }
constexpr Method kNumEdges{Sig{"num_edges"}, &num_edges, "Number of polygon edges."};

Py_ssize_t fiber_count(PyObject* self) { return static_cast<Py_ssize_t>(unbox<FiberMesh>(self).value.germs.size()); }

ClassSpec mesh_spec() {
  using M = FiberMesh;
  return {.name = "FiberMesh",
          .doc = "The Voronoi fibre mesh of a section polygon (`brasquel.FiberMesh`), in the bar's local (y, z).",
          .methods = {reader<M, kArea>(), reader<M, kAreas>(), reader<M, kGerms>(), reader<M, kNumEdges>()},
          .slots = {PyType_Slot{Py_sq_length, reinterpret_cast<void*>(static_cast<lenfunc>(&fiber_count))}}};
}

}  // namespace

ClassDef& fiber_mesh_class() { return class_def<FiberMesh, mesh_spec>(); }
PyMethodDef* grid_germs_function() { return function_def<kGridGerms>(); }
PyMethodDef* fiber_mesh_function() { return function_def<kBuild>(); }
PyMethodDef* fire_section_mesh_function() { return function_def<kBuildSection>(); }

}  // namespace brasquel
