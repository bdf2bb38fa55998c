// Consistent nodal loads of distributed and concentrated bar loads and of imposed strains.
#include "equivalent_loads.hpp"

#include <algorithm>
#include <cmath>

namespace brq_assembly::detail {
namespace {

// Cubic shape values: h1 and h3 weight the end displacements, while h2 and h4 weight the end
// rotations and carry a factor of the length.
struct Hermite {
  double h1, h2, h3, h4;
};

// At xi = 0.5 this gives {0.5, 0.125·l, 0.5, −0.125·l}; xi = 0 gives {1, 0, 0, 0}.
Hermite hermite(double xi, double l) {
  const double x2 = xi * xi;
  const double x3 = x2 * xi;
  return {1.0 - 3.0 * x2 + 2.0 * x3, l * (xi - 2.0 * x2 + x3), 3.0 * x2 - 2.0 * x3, l * (x3 - x2)};
}

// Second derivatives in x.
Hermite hermite_dd(double xi, double l) {
  // Each entry is d²/dξ² of hermite divided by l²; h2 and h4 already hold one l, so they divide by
  // l only.
  return {(12.0 * xi - 6.0) / (l * l), (6.0 * xi - 4.0) / l, (6.0 - 12.0 * xi) / (l * l), (6.0 * xi - 2.0) / l};
}

}  // namespace

// Axial loads use the linear shape. For example, a point load P on q[1] at xi = 0.5 gives 0.5P,
// 0.125PL, 0.5P and −0.125PL, the fixed-end moments PL/8.
void add_force_at(Vec12& f, double xi, double length, const Load3& q, double weight) {
  const Hermite h = hermite(xi, length);
  f[0] += weight * (1.0 - xi) * q[0];
  f[6] += weight * xi * q[0];
  f[1] += weight * h.h1 * q[1];
  f[5] += weight * h.h2 * q[1];
  f[7] += weight * h.h3 * q[1];
  f[11] += weight * h.h4 * q[1];
  f[2] += weight * h.h1 * q[2];
  f[4] -= weight * h.h2 * q[2];
  f[8] += weight * h.h3 * q[2];
  f[10] -= weight * h.h4 * q[2];
}

void add_strain_at(Vec12& f, double xi, double length, const Rigidity& d, const Strain& e, double weight) {
  // Axial and torsional B is ±1/L, constant along the bar, so their share is the same at every xi.
  const double axial = weight * d[0] * e[0] / length;
  const double torsion = weight * d[1] * e[1] / length;
  f[0] -= axial;
  f[6] += axial;
  f[3] -= torsion;
  f[9] += torsion;
  const Hermite b = hermite_dd(xi, length);
  const double mz = weight * d[3] * e[3];
  f[1] += b.h1 * mz;
  f[5] += b.h2 * mz;
  f[7] += b.h3 * mz;
  f[11] += b.h4 * mz;
  const double my = weight * d[2] * e[2];
  f[2] += b.h1 * my;
  f[4] -= b.h2 * my;
  f[8] += b.h3 * my;
  f[10] -= b.h4 * my;
}

// Closed form qL/2 and qL²/12. For example, q[1] = 10 with L = 6 gives end forces of 30 and
// moments of 30 and −30.
Vec12 uniform_load(const Load3& q, double l) {
  const double h = l / 2.0;
  const double m = l * l / 12.0;
  return {q[0] * h, q[1] * h, q[2] * h, 0.0, -q[2] * m, q[1] * m,
          q[0] * h, q[1] * h, q[2] * h, 0.0, q[2] * m,  -q[1] * m};
}

// With a = b this reduces to uniform_load: (7+3)/20 = 1/2 and (3+2)/60 = 1/12.
Vec12 linear_load(const Load3& a, const Load3& b, double l) {
  const double l2 = l * l;
  Vec12 f{};
  f[0] = l * (2.0 * a[0] + b[0]) / 6.0;
  f[6] = l * (a[0] + 2.0 * b[0]) / 6.0;
  f[1] = l * (7.0 * a[1] + 3.0 * b[1]) / 20.0;
  f[7] = l * (3.0 * a[1] + 7.0 * b[1]) / 20.0;
  f[5] = l2 * (3.0 * a[1] + 2.0 * b[1]) / 60.0;
  f[11] = -l2 * (2.0 * a[1] + 3.0 * b[1]) / 60.0;
  f[2] = l * (7.0 * a[2] + 3.0 * b[2]) / 20.0;
  f[8] = l * (3.0 * a[2] + 7.0 * b[2]) / 20.0;
  f[4] = -l2 * (3.0 * a[2] + 2.0 * b[2]) / 60.0;
  f[10] = l2 * (2.0 * a[2] + 3.0 * b[2]) / 60.0;
  return f;
}

Segment loaded_segment(double x1, double x2) {
  // Ends are ordered first, so reversed input works. For example, x1 = 0.8 and x2 = −0.2 give {0,
  // 0.8}.
  return {std::clamp(std::min(x1, x2), 0.0, 1.0), std::clamp(std::max(x1, x2), 0.0, 1.0)};
}

// This uses the unclamped ends, so a clipped segment keeps its density slope. For example, x1 =
// −0.5, x2 = 0.5 and xi = 0 give t = 0.5.
double segment_t(double xi, double x1, double x2) {
  const double span = x2 - x1;
  if (span == 0.0 || std::isnan(span)) return 0.0;
  return (xi - x1) / span;
}

// Linear density times cubic shapes is degree 4, which the 3-point rule integrates exactly.
// width·l maps the weights to physical length.
Vec12 partial_linear_load(const Load3& a, const Load3& b, double x1, double x2, double l) {
  Vec12 f{};
  const Segment seg = loaded_segment(x1, x2);
  if (seg.empty(l)) return f;
  const double width = seg.hi - seg.lo;
  for (std::size_t k = 0; k < 3; ++k) {
    const double xi = seg.lo + width * kGauss3Xi[k];
    const double t = segment_t(xi, x1, x2);
    const Load3 q{a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
    add_force_at(f, xi, l, q, kGauss3W[k] * width * l);
  }
  return f;
}

Vec12 concentrated_load(const Load3& p, double at, double length) {
  Vec12 f{};
  add_force_at(f, at, length, p, 1.0);
  return f;
}

}  // namespace brq_assembly::detail

namespace brq_assembly {

// Quadratic interpolation through q0 at 0, qm at 0.5 and q1 at 1, times cubic shapes, is degree 5:
// still exact with 3 points.
brq_elements::Vec12 parabolic_local_load(const Load3& q0, const Load3& qm, const Load3& q1, double length) {
  brq_elements::Vec12 f{};
  for (std::size_t k = 0; k < 3; ++k) {
    const double xi = detail::kGauss3Xi[k];
    const double n0 = (1.0 - xi) * (1.0 - 2.0 * xi);
    const double nm = 4.0 * xi * (1.0 - xi);
    const double n1 = xi * (2.0 * xi - 1.0);
    const Load3 q{q0[0] * n0 + qm[0] * nm + q1[0] * n1, q0[1] * n0 + qm[1] * nm + q1[1] * n1,
                 q0[2] * n0 + qm[2] * nm + q1[2] * n1};
    detail::add_force_at(f, xi, length, q, length * detail::kGauss3W[k]);
  }
  return f;
}

}  // namespace brq_assembly
