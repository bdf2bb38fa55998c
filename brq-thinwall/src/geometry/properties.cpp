// Validation, strip sums of area and inertia, and the chain torsion -> shear centre and warping ->
// shear areas.
#include <cmath>

#include "branch_geometry.hpp"
#include "brq_thinwall/sectorial.hpp"
#include "brq_thinwall/shear.hpp"
#include "brq_thinwall/thinwall_error.hpp"
#include "brq_thinwall/torsion.hpp"

namespace brq_thinwall {

namespace {

using E = ThinWallError;

// Checks run in a fixed order and the first failure throws: no branches, a non-finite node, a
// missing node, a bad thickness, zero length, then each cell's branch indices and area. Returns
// the cell areas in cell order.
std::vector<double> validate(const WallGraph& g) {
  if (g.branches.empty()) throw E(E::NoBranches{});
  for (const Point& p : g.nodes) {
    if (!std::isfinite(p.y)) throw E(E::NonFiniteInput{"node.y"});
    if (!std::isfinite(p.z)) throw E(E::NonFiniteInput{"node.z"});
  }
  for (std::size_t i = 0; i < g.branches.size(); ++i) {
    const Branch& b = g.branches[i];
    for (std::uint64_t node : {b.a, b.b})
      if (node >= g.nodes.size()) throw E(E::MissingNode{i, node});
    if (!std::isfinite(b.thickness)) throw E(E::NonFiniteInput{"branch.thickness"});
    if (b.thickness <= 0.0) throw E(E::BadThickness{i, b.thickness});
    // Exact equality only: nodes that nearly coincide pass.
    if (g.nodes[b.a].y == g.nodes[b.b].y && g.nodes[b.a].z == g.nodes[b.b].z) throw E(E::ZeroLength{i});
  }
  std::vector<double> areas;
  for (std::size_t k = 0; k < g.cells.size(); ++k) {
    for (const CellEntry& e : g.cells[k])
      if (e.branch >= g.branches.size()) throw E(E::MissingBranch{k, e.branch});
    areas.push_back(g.cell_area(k));
  }
  return areas;
}

// Area, centroid and centroidal inertias.
void strip_sums(const WallGraph& g, ThinWallProps& p) {
  // Each branch is a uniform strip of weight t·L. First moments use its midpoint, and second
  // moments integrate the linearly varying coordinate exactly: a strip from y=0 to y=2 adds
  // w·(0+0+4)/3 to syy.
  double sy = 0.0, sz = 0.0, syy = 0.0, szz = 0.0, syz = 0.0;
  for (const Branch& b : g.branches) {
    const Point& s = start_of(g, b);
    const Point& e = end_of(g, b);
    const double w = b.thickness * length_of(g, b);
    p.area += w;
    sy += w * (s.y + e.y) / 2.0;
    sz += w * (s.z + e.z) / 2.0;
    syy += w * (s.y * s.y + s.y * e.y + e.y * e.y) / 3.0;
    szz += w * (s.z * s.z + s.z * e.z + e.z * e.z) / 3.0;
    syz += w * (2.0 * s.y * s.z + s.y * e.z + e.y * s.z + 2.0 * e.y * e.z) / 6.0;
  }
  // Checked before the division for the centroid.
  if (!(std::isfinite(p.area) && p.area > 0.0)) throw E(E::NonFiniteInput{"area"});
  p.centroid = {sy / p.area, sz / p.area};
  // Parallel-axis shift to the centroid; iy is about the y axis, so it comes from the z sums.
  p.iy = szz - p.area * p.centroid.z * p.centroid.z;
  p.iz = syy - p.area * p.centroid.y * p.centroid.y;
  p.iyz = syz - p.area * p.centroid.y * p.centroid.z;
  p.principal = principal_axes(p.iy, p.iz, p.iyz);
}

// Only NaN is rejected here; the label becomes the error message.
std::vector<double> omega_or_throw(const WallGraph& g, Point pole, std::span<const double> flows, const char* label) {
  std::vector<double> omega = sectorial::nodal_omega(g, pole, flows);
  for (double w : omega)
    if (std::isnan(w)) throw E(E::NonFiniteInput{label});
  return omega;
}

// Shear-centre offset from the centroid, and the warping constant about it.
void shear_centre_and_warping(const WallGraph& g, std::span<const double> flows, ThinWallProps& p) {
  const Point c = p.centroid;
  // First pass with the pole at the centroid gives the sectorial products that locate the shear
  // centre.
  const std::vector<double> w0 = omega_or_throw(g, c, flows, "sectorial omega (disconnected graph)");
  double i_wy = 0.0, i_wz = 0.0;
  for (const Branch& b : g.branches) {
    const double k = b.thickness * length_of(g, b) / 6.0;
    const double ya = start_of(g, b).y - c.y, yb = end_of(g, b).y - c.y;
    const double za = start_of(g, b).z - c.z, zb = end_of(g, b).z - c.z;
    const double wa = w0[b.a], wb = w0[b.b];
    // Exact strip integral of y·ω when both vary linearly along the branch, with k = t·L/6.
    i_wy += k * (2.0 * ya * wa + ya * wb + yb * wa + 2.0 * yb * wb);
    i_wz += k * (2.0 * za * wa + za * wb + zb * wa + 2.0 * zb * wb);
  }
  const double d = p.iz * p.iy - p.iyz * p.iyz;
  if (!std::isfinite(d)) throw E(E::NonFiniteInput{"sectorial (degenerate inertia)"});
  // Relative threshold on the inertia determinant; below it, shear_centre keeps the value p
  // already held.
  if (d > 1e-18 * (p.iy + p.iz) * (p.iy + p.iz))
    p.shear_centre = {(p.iz * i_wz - p.iyz * i_wy) / d, (p.iyz * i_wz - p.iy * i_wy) / d};

  // shear_centre is an offset from the centroid, so the pole is c plus that offset.
  const std::vector<double> w = omega_or_throw(g, {c.y + p.shear_centre.y, c.z + p.shear_centre.z}, flows,
                                               "sectorial omega (shear-centre pole)");
  // Thickness-weighted mean of ω over the walls; subtracting it makes the warping constant about
  // that mean.
  double mean = 0.0;
  for (const Branch& b : g.branches) mean += b.thickness * length_of(g, b) * (w[b.a] + w[b.b]) / 2.0;
  mean /= p.area;
  double iw = 0.0;
  for (const Branch& b : g.branches) {
    const double wa = w[b.a] - mean, wb = w[b.b] - mean;
    iw += b.thickness * length_of(g, b) * (wa * wa + wa * wb + wb * wb) / 3.0;
  }
  if (!std::isfinite(iw)) throw E(E::NonFiniteInput{"warping I_w"});
  p.warping_constant = iw;
}

}  // namespace

// The order is needed: validate before the strip sums, which index nodes unchecked; the strip sums
// before the shear centre, which needs area, centroid and inertias; torsion before the shear
// centre, which uses its branch flows.
ThinWallProps WallGraph::properties() const {
  const std::vector<double> cell_areas = validate(*this);
  ThinWallProps p;
  strip_sums(*this, p);
  // The branch limit applies only to graphs with cells.
  if (!cells.empty() && branches.size() > kMaxCellGraphBranches)
    throw E(E::TooManyBranches{branches.size()});
  const torsion::Torsion t = torsion::saint_venant(*this, cell_areas);
  p.j = t.j;
  shear_centre_and_warping(*this, torsion::branch_flows(*this, t.cell_flows), p);
  p.a_sz = shear::reduced_shear(*this, p, true);
  p.a_sy = shear::reduced_shear(*this, p, false);
  return p;
}

}  // namespace brq_thinwall
