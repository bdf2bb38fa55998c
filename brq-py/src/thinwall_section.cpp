// `ThinWallSection`, `PolygonSection`, their property classes and `thinwall_resal`: section
// properties for `Model.add_section` from a wall mid-line graph or a filled polygon.
#include "brq_py/thinwall_section.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "brq_thinwall/frame_props.hpp"
#include "brq_thinwall/polygon.hpp"
#include "brq_thinwall/resal.hpp"
#include "brq_thinwall/wall_graph.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_thinwall::CellEntry;
using brq_thinwall::Point;
using brq_thinwall::Principal;
using brq_thinwall::WallGraph;
using brq_thinwall::polygon::Polygon;
using brq_thinwall::polygon::PolygonProps;

// The 0-based index of the item just appended.
template <typename Items>
Ref last_index(const Items& items) {
  // The caller must have just appended, so the size is at least 1 and the subtraction cannot wrap.
  return values::u64(items.size() - 1);
}

// The tuple order is (y, z), matching the section's local plane.
Ref point_tuple(const Point& p) { return values::tuple(values::f64(p.y), values::f64(p.z)); }
// The tuple order is (angle, I1, I2).
Ref principal_tuple(const Principal& p) {
  return values::tuple(values::f64(p.angle), values::f64(p.i1), values::f64(p.i2));
}

// --- ThinWallSection ---------------------------------------------------------------------------

// The engine's properties with the extreme fibres of the graph they came from.
struct ThinWallResult {
  // These are the properties that the graph computed for itself.
  brq_thinwall::ThinWallProps props;
  // These are measured from props.centroid, so they depend on the properties being computed first.
  brq_thinwall::ExtremeFibres fibres;
};

// The graph starts empty. Nodes, branches and cells are added through the builders and checked
// only by compute().
WallGraph make_graph() { return WallGraph{}; }
constexpr Method kGraphNew{Sig{"ThinWallSection"}, &make_graph};

// Appends without any check, so coincident or repeated nodes are accepted.
Ref add_node(WallGraph& self, double y, double z) {
  self.nodes.push_back({y, z});
  return last_index(self.nodes);
}
constexpr Method kAddNode{Sig{"add_node", f64("y"), f64("z")}, &add_node,
                          "Appends a mid-line node; returns its 0-based index."};

// Node indices and thickness are stored unchecked. A bad index or thickness surfaces only when
// compute() runs.
Ref add_branch(WallGraph& self, std::uint64_t a, std::uint64_t b, double t) {
  self.branches.push_back({a, b, t});
  return last_index(self.branches);
}
constexpr Method kAddBranch{
    Sig{"add_branch", u64("a"), u64("b"), f64("t")}, &add_branch,
    "Appends a straight wall of thickness t from node a to node b; returns its 0-based index.\n"
    "Indices and thickness are checked by `compute()`."};

// Each entry must be a tuple of exactly two items. The sign is converted as an 8-bit integer,
// which gives the -128 to 127 range named in the docstring.
CellEntry cell_edge(PyObject* object) {
  const std::vector<PyObject*> items = convert::tuple_items(object, 2);
  return CellEntry{convert::u64(items[0]), convert::i8(items[1])};
}
// Converts the whole list before add_cell stores anything, so one bad tuple leaves the graph
// unchanged.
std::vector<CellEntry> cell_edges(PyObject* object) { return convert::list(object, cell_edge); }

// Stores the cell as given. Closure and orientation are checked later.
Ref add_cell(WallGraph& self, const std::vector<CellEntry>& edges) {
  self.cells.push_back(edges);
  return last_index(self.cells);
}
constexpr Method kAddCell{
    Sig{"add_cell", arg("edges", cell_edges)}, &add_cell,
    "Appends a closed cell, a counter-clockwise loop of `(branch, sign)` tuples: sign >= 0 walks\n"
    "the branch from a to b, a negative sign from b to a (an integer in -128 ... 127). Returns the\n"
    "cell's 0-based index; closure and enclosed area are checked by `compute()`."};

// properties() runs first because the extreme fibres are measured from its centroid. If the graph
// is invalid it raises here, and no result is built.
Ref compute_walls(const WallGraph& self) {
  brq_thinwall::ThinWallProps props = self.properties();
  const brq_thinwall::ExtremeFibres fibres = brq_thinwall::extreme_fibres(self, props.centroid);
  return make_instance(thinwall_properties_class(), ThinWallResult{props, fibres});
}
constexpr Method kComputeWalls{
    Sig{"compute"}, &compute_walls,
    "The thin-walled properties of the graph (`ThinWallProperties`). A node that no branch uses\n"
    "leaves the graph disconnected and raises."};

// The three builders change the graph, while compute is a reader that leaves the graph as it is.
ClassSpec thinwall_section_spec() {
  return {.name = "ThinWallSection",
          .doc = "A thin-walled section by its mid-line in the bar's local (y, z) plane: nodes, straight\n"
                 "walls of constant thickness between them, and closed cells.",
          .init = constructor<WallGraph, kGraphNew>(),
          .methods = {builder<WallGraph, kAddNode>(), builder<WallGraph, kAddBranch>(),
                      builder<WallGraph, kAddCell>(), reader<WallGraph, kComputeWalls>()}};
}

// --- ThinWallProperties ------------------------------------------------------------------------

using brq_thinwall::ThinWallProps;

// Reads one double field of the stored properties through the pointer-to-member, one instantiation
// per getter.
template <double ThinWallProps::*Field>
Ref wall_value(const ThinWallResult& self) {
  return values::f64(self.props.*Field);
}
// The optional shear areas become None when absent.
template <std::optional<double> ThinWallProps::*Field>
Ref wall_shear_area(const ThinWallResult& self) {
  return values::opt_f64(self.props.*Field);
}
// This getter and the next two reuse the shared tuple helpers, so centroid, shear centre and
// principal follow the same orders as on PolygonProperties.
Ref wall_centroid(const ThinWallResult& self) { return point_tuple(self.props.centroid); }
Ref wall_shear_centre(const ThinWallResult& self) { return point_tuple(self.props.shear_centre); }
Ref wall_principal(const ThinWallResult& self) { return principal_tuple(self.props.principal); }
// Returns the four distances in the order (vy, wy, vz, wz).
Ref wall_extreme_fibres(const ThinWallResult& self) {
  const brq_thinwall::ExtremeFibres& f = self.fibres;
  return values::f64_tuple<4>({f.vy, f.wy, f.vz, f.wz});
}

// Builds the model's Props from both the properties and the stored extreme fibres. The tuple then
// follows the argument order that the docstring gives for Model.add_section.
Ref to_props(const ThinWallResult& self) {
  const brq_model::Props p = brq_thinwall::to_props(self.props, self.fibres);
  using values::f64, values::opt_f64;
  // Area, J, I_yy and I_zz are always numbers. Shear areas, ipol and fibre distances may be None
  // when the Props leaves them empty.
  return values::tuple(f64(p.sx), opt_f64(p.sy), opt_f64(p.sz), f64(p.ix), f64(p.iy), f64(p.iz), opt_f64(p.ipol),
                       opt_f64(p.vy), opt_f64(p.wy), opt_f64(p.vz), opt_f64(p.wz));
}
constexpr Method kToProps{
    Sig{"to_props"}, &to_props,
    "`(sx, sy, sz, ix, iy, iz, ipol, vy, wy, vz, wz)` in the order of `Model.add_section`:\n"
    "area, reduced shear areas (None: shear ignored in that plane), J, I_yy, I_zz, I_yy + I_zz and\n"
    "the mid-line extreme-fibre distances. I_yz and the shear-centre offset are left out, so an\n"
    "unsymmetric section reaches `add_section` with non-principal inertias."};

// No init is registered. These objects come only from ThinWallSection.compute().
ClassSpec thinwall_properties_spec() {
  using R = ThinWallResult;
  return {.name = "ThinWallProperties",
          .doc = "The properties of a thin-walled section in its input frame; I_yy = int z^2 dA and\n"
                 "I_zz = int y^2 dA about the centroid.",
          .methods = {reader<R, kToProps>()},
          .getters = {property<R, wall_value<&ThinWallProps::area>>("area", "Wall area."),
                      property<R, wall_centroid>("centroid", "`(y_c, z_c)`."),
                      property<R, wall_value<&ThinWallProps::iy>>("iy", "I_yy about the centroid."),
                      property<R, wall_value<&ThinWallProps::iz>>("iz", "I_zz about the centroid."),
                      property<R, wall_value<&ThinWallProps::iyz>>("iyz", "I_yz about the centroid."),
                      property<R, wall_value<&ThinWallProps::j>>("j", "St-Venant torsion constant."),
                      property<R, wall_principal>("principal", "`(angle, I1, I2)`, I1 >= I2."),
                      property<R, wall_shear_centre>("shear_centre", "`(y_sc, z_sc)` from the centroid."),
                      property<R, wall_value<&ThinWallProps::warping_constant>>("warping_constant",
                                                                                "I_w about the shear centre."),
                      property<R, wall_shear_area<&ThinWallProps::a_sy>>("a_sy", "Reduced shear area along y, or None."),
                      property<R, wall_shear_area<&ThinWallProps::a_sz>>("a_sz", "Reduced shear area along z, or None."),
                      property<R, wall_extreme_fibres>(
                          "extreme_fibres", "`(vy, wy, vz, wz)`: mid-line distances from the centroid, each >= 0.")}};
}

// --- PolygonSection ----------------------------------------------------------------------------

Polygon make_polygon() { return Polygon{}; }
// The polygon starts with an empty exterior and no voids. Its validity is checked only by
// compute().
constexpr Method kPolygonNew{Sig{"PolygonSection"}, &make_polygon};

// Vertices join the exterior in call order, and that order defines the boundary edges.
Ref add_vertex(Polygon& self, double y, double z) {
  self.exterior.push_back({y, z});
  return last_index(self.exterior);
}
constexpr Method kAddVertex{Sig{"add_vertex", f64("y"), f64("z")}, &add_vertex,
                            "Appends a vertex to the exterior boundary; returns its 0-based index."};

// Copies each (y, z) pair into a Point, keeping the order given.
std::vector<Point> void_boundary(PyObject* object) {
  std::vector<Point> out;
  for (const auto& [y, z] : convert::f64_tuple_list<2>(object)) out.push_back({y, z});
  return out;
}

// Stores the boundary unchecked. Containment and overlap are tested when compute() runs.
Ref add_void(Polygon& self, const std::vector<Point>& vertices) {
  self.voids.push_back(vertices);
  return last_index(self.voids);
}
constexpr Method kAddVoid{Sig{"add_void", arg("vertices", void_boundary)}, &add_void,
                          "Appends a void boundary of `(y, z)` tuples, in either winding; returns its\n"
                          "0-based index."};

// solid_props raises on the invalid boundaries the docstring lists. Otherwise its result becomes a
// PolygonProperties instance.
Ref compute_polygon(const Polygon& self) { return make_instance(polygon_properties_class(), self.solid_props()); }
constexpr Method kComputePolygon{
    Sig{"compute"}, &compute_polygon,
    "The flexural properties of the filled polygon minus its voids (`PolygonProperties`). A\n"
    "self-intersecting boundary, a void not strictly inside the exterior and overlapping voids\n"
    "raise."};

ClassSpec polygon_section_spec() {
  return {.name = "PolygonSection",
          .doc = "A solid section bounded by one exterior polygon with polygonal voids, in the bar's\n"
                 "local (y, z) plane; windings are free.",
          .init = constructor<Polygon, kPolygonNew>(),
          .methods = {builder<Polygon, kAddVertex>(), builder<Polygon, kAddVoid>(),
                      reader<Polygon, kComputePolygon>()}};
}

// --- PolygonProperties -------------------------------------------------------------------------

template <double PolygonProps::*Field>
Ref polygon_value(const PolygonProps& self) {
  // This is the same pointer-to-member pattern as wall_value, applied to PolygonProps.
  return values::f64(self.*Field);
}
Ref polygon_centroid(const PolygonProps& self) { return point_tuple(self.centroid); }
Ref polygon_principal(const PolygonProps& self) { return principal_tuple(self.principal); }

// No init or methods are registered. The class only exposes the result of
// PolygonSection.compute().
ClassSpec polygon_properties_spec() {
  using P = PolygonProps;
  return {.name = "PolygonProperties",
          .doc = "The flexural properties of a solid polygon section in its input frame. Its torsion\n"
                 "constant and shear areas are not computed.",
          .getters = {property<P, polygon_value<&PolygonProps::area>>("area", "Net area."),
                      property<P, polygon_centroid>("centroid", "`(y_c, z_c)`."),
                      property<P, polygon_value<&PolygonProps::iy>>("iy", "I_yy about the centroid."),
                      property<P, polygon_value<&PolygonProps::iz>>("iz", "I_zz about the centroid."),
                      property<P, polygon_value<&PolygonProps::iyz>>("iyz", "I_yz about the centroid."),
                      property<P, polygon_principal>("principal", "`(angle, I1, I2)`, I1 >= I2.")}};
}

// --- thinwall_resal ----------------------------------------------------------------------------

brq_thinwall::ResalFlange resal_flange(PyObject* object) {
  // Each flange tuple must hold exactly three numbers, read in the order area, tan_alpha, sigma.
  const auto [area, tan_alpha, sigma] = convert::f64_tuple<3>(object);
  return {area, tan_alpha, sigma};
}
std::vector<brq_thinwall::ResalFlange> resal_flanges(PyObject* object) {
  return convert::list(object, resal_flange);
}

// For example, v_applied = 100 with one flange (0.01, 0.1, 20000) gives delta_v = 20, v_web = 80
// and factor = 0.2.
Ref thinwall_resal(double v_applied, const std::vector<brq_thinwall::ResalFlange>& flanges) {
  const brq_thinwall::ResalCorrection r = brq_thinwall::resal(v_applied, flanges);
  // The factor is optional, so a zero v_applied returns None rather than dividing by zero.
  return values::tuple(values::f64(r.delta_v), values::f64(r.v_web), values::opt_f64(r.factor));
}
constexpr Method kThinwallResal{
    Sig{"thinwall_resal", f64("v_applied"), arg("flanges", resal_flanges)}, &thinwall_resal,
    "Resal correction of the web shear of a variable-depth member. `flanges` holds\n"
    "`(area, tan_alpha, sigma)` tuples (sigma tension-positive). Returns `(delta_v, v_web, factor)`:\n"
    "delta_v = sum(tan_alpha * area * sigma), v_web = v_applied - delta_v and factor =\n"
    "delta_v / v_applied, None when v_applied is 0."};

}  // namespace

// ThinWallSection wraps a WallGraph, while ThinWallProperties wraps the ThinWallResult that
// compute builds.
ClassDef& thinwall_section_class() { return class_def<WallGraph, thinwall_section_spec>(); }
ClassDef& thinwall_properties_class() { return class_def<ThinWallResult, thinwall_properties_spec>(); }
ClassDef& polygon_section_class() { return class_def<Polygon, polygon_section_spec>(); }
ClassDef& polygon_properties_class() { return class_def<PolygonProps, polygon_properties_spec>(); }

// Exposes thinwall_resal as a module-level function.
PyMethodDef* thinwall_resal_function() { return function_def<kThinwallResal>(); }

}  // namespace brasquel
