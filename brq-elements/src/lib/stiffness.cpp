// Elastic stiffness from end flexibilities: axial, torsion and two bending planes.
#include "brq_elements/stiffness.hpp"

#include <cmath>
#include <variant>

#include "brq_model/section_variation.hpp"
#include "lib/index_check.hpp"

namespace brq_elements {

void add_bending_block_general(Mat12& k, const Quad& quad, double k11, double k12, double k22, double c) {
  for (std::size_t i : quad) detail::check_index(i, 12);
  const auto [a, b, d, e] = quad;
  auto at = [&k](std::size_t i, std::size_t j) -> double& { return k[12 * i + j]; };

  const double t = c * c * (k11 + 2.0 * k12 + k22);
  const double m = c * (k11 + k12);
  const double o = c * (k12 + k22);
  at(a, a) += t;
  at(d, d) += t;
  at(a, d) -= t;
  at(d, a) -= t;
  at(a, b) += m;
  at(b, a) += m;
  at(d, b) -= m;
  at(b, d) -= m;
  at(a, e) += o;
  at(e, a) += o;
  at(d, e) -= o;
  at(e, d) -= o;
  at(b, b) += k11;
  at(e, e) += k22;
  at(b, e) += k12;
  at(e, b) += k12;
}

namespace {

void set_pair(Mat12& k, std::size_t i, std::size_t j, double kv) {
  k[12 * i + i] = kv;
  k[12 * j + j] = kv;
  k[12 * i + j] = -kv;
  k[12 * j + i] = -kv;
}

// Symmetric end flexibilities of a constant span: shear adds the same φ to f11 and f12.
// A zero inertia (the inactive plane of a plane frame or a grillage) makes the flexibilities
// infinite; the plane then adds nothing, the limit of its stiffness, rather than inf − inf.
void add_constant_plane(Mat12& k, const Quad& quad, double e, double g, double inertia,
                        const brq_model::OptF& shear_area, double length, double c) {
  const double phi = shear_area ? 1.0 / (length * g * *shear_area) : 0.0;
  const double f11 = length / (3.0 * e * inertia) + phi;
  const double f12 = phi - length / (6.0 * e * inertia);
  if (std::isinf(f11)) return;  // no bending rigidity: the stiffness tends to zero
  const double det = f11 * f11 - f12 * f12;
  add_bending_block_general(k, quad, f11 / det, -f12 / det, f11 / det, c);
}

struct PlaneFlex {
  double f11 = 0.0, f22 = 0.0, f12 = 0.0;

  void add(double xi, double h, double ei, const brq_model::OptF& shear_area, double g, double length) {
    f11 += (1.0 - xi) * (1.0 - xi) * h / ei;
    f22 += xi * xi * h / ei;
    f12 += -(1.0 - xi) * xi * h / ei;
    if (shear_area) {
      const double s = h / (g * *shear_area) / (length * length);
      f11 += s;
      f22 += s;
      f12 += s;
    }
  }

  void add_block(Mat12& k, const Quad& quad, double c) const {
    if (std::isinf(f11) || std::isinf(f22)) return;  // a station without bending rigidity
    const double det = f11 * f22 - f12 * f12;
    add_bending_block_general(k, quad, f22 / det, -f12 / det, f11 / det, c);
  }
};

}  // namespace

Mat12 local_stiffness_constant(const brq_model::Props& props, double e, double g, double length) {
  Mat12 k{};
  set_pair(k, 0, 6, e * props.sx / length);
  set_pair(k, 3, 9, g * props.ix / length);
  add_constant_plane(k, kQuadXY, e, g, props.iz, props.sy, length, 1.0 / length);
  add_constant_plane(k, kQuadXZ, e, g, props.iy, props.sz, length, -1.0 / length);
  return k;
}

Mat12 local_stiffness_varying(const brq_model::SectionKind& section, double e, double g, double length) {
  double axial = 0.0;
  double torsion = 0.0;
  PlaneFlex xy, xz;
  for (std::size_t i = 0; i < kGauss8Xi.size(); ++i) {
    const double xi = kGauss8Xi[i];
    const brq_model::Props p = brq_model::props_at(section, xi);
    const double h = length * kGauss8W[i];
    axial += h / (e * p.sx);
    torsion += h / (g * p.ix);
    xy.add(xi, h, e * p.iz, p.sy, g, length);
    xz.add(xi, h, e * p.iy, p.sz, g, length);
  }
  Mat12 k{};
  set_pair(k, 0, 6, 1.0 / axial);
  set_pair(k, 3, 9, 1.0 / torsion);
  xy.add_block(k, kQuadXY, 1.0 / length);
  xz.add_block(k, kQuadXZ, -1.0 / length);
  return k;
}

Mat12 local_stiffness(const brq_model::SectionKind& section, double e, double g, double length) {
  if (const auto* constant = std::get_if<brq_model::SectionConstant>(&section)) {
    return local_stiffness_constant(constant->props, e, g, length);
  }
  return local_stiffness_varying(section, e, g, length);
}

}  // namespace brq_elements
