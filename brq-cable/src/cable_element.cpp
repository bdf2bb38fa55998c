// The planar catenary placed between two global points, and its nodal tangent stiffness.
#include "brq_cable/element3.hpp"

#include <algorithm>
#include <cmath>

namespace brq_cable::element3 {

// Reduces the 3D chord to the planar problem. The horizontal anchor distance becomes the kernel's
// dx and the height difference its dz. The planar end forces are then turned back into global
// components along the horizontal chord direction.
CableElementForces solve_cable_element(const brq_model::Vec3& p1, const brq_model::Vec3& p2,
                                       const CatenaryOptions& opts, double l0, double ea,
                                       double w) {
  // The pairs run x, x, y, y, z, z, so the first non-finite coordinate by axis is reported, and
  // the name does not say which anchor it came from.
  for (const auto& [value, name] : {std::pair{p1.x, "p.x"}, std::pair{p2.x, "p.x"},
                                    std::pair{p1.y, "p.y"}, std::pair{p2.y, "p.y"},
                                    std::pair{p1.z, "p.z"}, std::pair{p2.z, "p.z"}}) {
    if (!std::isfinite(value)) throw CableError::non_finite(name);
  }
  const double dx = p2.x - p1.x;
  const double dy = p2.y - p1.y;
  const double dz = p2.z - p1.z;
  const double dxh = std::hypot(dx, dy);
  const double c = std::hypot(dxh, dz);
  const double scale = std::max(c, l0);
  // e_h and n_h divide by dxh, so a vertical chord is refused here; the scale max(c, L0) is the
  // same one the kernel would use.
  if (dxh <= 1e-12 * scale) throw CableError::vertical_chord(dxh, scale);

  CableElementForces out;
  out.plane = kernel::solve_catenary(opts, dxh, dz, l0, ea, w);
  out.dxh = dxh;
  // Unit horizontal direction from anchor 1 to anchor 2 and its quarter turn about the vertical: a
  // horizontal offset (60, 80) gives e_h = (0.6, 0.8, 0) and n_h = (-0.8, 0.6, 0).
  out.e_h = {dx / dxh, dy / dxh, 0.0};
  out.n_h = {-dy / dxh, dx / dxh, 0.0};
  const double h = out.plane.h;
  out.f1 = {h * out.e_h[0], h * out.e_h[1], out.plane.v1};
  out.f2 = {-h * out.e_h[0], -h * out.e_h[1], -out.plane.v2()};
  return out;
}

Matrix3 CableElementForces::k_node() const {
  const kernel::CatenaryProjection p =
      kernel::projection(plane.h, plane.v1, plane.l0, plane.ea, plane.w);
  // The in-plane stiffness is the inverse of the symmetric flexibility matrix [[f_hh, f_hv],
  // [f_hv, f_vv]] of the projections in (H, V1).
  const double det = p.f_hh * p.f_vv - p.f_hv * p.f_hv;
  const double k_hh = p.f_vv / det;
  const double k_hv = -p.f_hv / det;
  const double k_vv = p.f_hh / det;
  // Moving anchor 2 sideways by d along n_h turns the chord by d/dxh, so the pull H gains a
  // lateral part H*d/dxh.
  const double k_pendulum = plane.h / dxh;
  const std::array<double, 3> z{0.0, 0.0, 1.0};
  Matrix3 k{};
  // Upper triangle, mirrored: the assembled stiffness must be exactly symmetric.
  for (int i = 0; i < 3; ++i) {
    for (int j = i; j < 3; ++j) {
      k[i][j] = k[j][i] = k_hh * e_h[i] * e_h[j] + k_hv * (e_h[i] * z[j] + z[i] * e_h[j]) +
                k_vv * z[i] * z[j] + k_pendulum * n_h[i] * n_h[j];
    }
  }
  return k;
}

// Block matrix [[K, -K], [-K, K]] over both anchors' displacements: every row sums to zero, so a
// common translation changes no force.
Matrix6 CableElementForces::k_pair() const {
  const Matrix3 k = k_node();
  Matrix6 out{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      out[i][j] = k[i][j];
      out[i + 3][j + 3] = k[i][j];
      out[i][j + 3] = -k[i][j];
      out[i + 3][j] = -k[i][j];
    }
  }
  return out;
}

}  // namespace brq_cable::element3
