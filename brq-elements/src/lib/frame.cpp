// Local frame of a bar: x along the chord, z in the vertical plane through the bar.
#include "brq_elements/frame.hpp"

#include <array>
#include <cmath>

#include "brq_model/euclidean_norm.hpp"

namespace brq_elements {

ElemError::ElemError(Kind kind) : std::runtime_error("bar has zero length"), kind_(kind) {}

Mat3 BarFrame::rotation() const {
  return {x[0], x[1], x[2], y[0], y[1], y[2], z[0], z[1], z[2]};
}

namespace {

// A chord between offsets far apart keeps its length where its squares pass the largest double.
double norm(const brq_model::Vec3& d) { return brq_model::euclidean_norm(std::array<double, 3>{d.x, d.y, d.z}); }

// a + b, leaving a as it is where b is exactly zero (so that −0 stays −0).
double shifted(double a, double b) { return b == 0.0 ? a : a + b; }

}  // namespace

BarFrame local_frame(const brq_model::Vec3& p_origin, const brq_model::Vec3& p_extremity, double beta) {
  return chord_frame({p_extremity.x - p_origin.x, p_extremity.y - p_origin.y, p_extremity.z - p_origin.z}, beta);
}

brq_model::Vec3 bar_chord(const brq_model::Vec3& p_origin, const brq_model::Vec3& p_extremity,
                          const brq_model::Bar& bar) {
  brq_model::Vec3 d{p_extremity.x - p_origin.x, p_extremity.y - p_origin.y, p_extremity.z - p_origin.z};
  if (!bar.ecc_or && !bar.ecc_ex) return d;
  const brq_model::Vec3 e1 = bar.ecc_or.value_or(brq_model::Vec3{});
  const brq_model::Vec3 e2 = bar.ecc_ex.value_or(brq_model::Vec3{});
  return {shifted(d.x, e2.x - e1.x), shifted(d.y, e2.y - e1.y), shifted(d.z, e2.z - e1.z)};
}

double bar_length(const brq_model::Vec3& p_origin, const brq_model::Vec3& p_extremity, const brq_model::Bar& bar) {
  return norm(bar_chord(p_origin, p_extremity, bar));
}

BarFrame bar_frame(const brq_model::Vec3& p_origin, const brq_model::Vec3& p_extremity, const brq_model::Bar& bar) {
  return chord_frame(bar_chord(p_origin, p_extremity, bar), bar.beta);
}

BarFrame chord_frame(const brq_model::Vec3& d, double beta) {
  const double dx = d.x, dy = d.y, dz = d.z;
  const double length = norm(d);
  if (length <= 2.220446049250313e-16) throw ElemError(ElemError::Kind::ZeroLength);

  const double inv = 1.0 / length;
  const std::array<double, 3> x{dx * inv, dy * inv, dz * inv};

  std::array<double, 3> y0{}, z0{};
  // Global vertical with its component along the bar removed.
  z0 = {-x[2] * x[0], -x[2] * x[1], 1.0 - x[2] * x[2]};
  const double zn = std::sqrt(z0[0] * z0[0] + z0[1] * z0[1] + z0[2] * z0[2]);
  if (zn < 1e-9) {
    // Vertical bar: global Y stands in for the horizontal axis; z0 = x × Y is already unit
    // length up to the bar's tiny horizontal projection.
    y0 = {0.0, 1.0, 0.0};
    z0 = {-x[2], 0.0, x[0]};
  } else {
    z0 = {z0[0] / zn, z0[1] / zn, z0[2] / zn};
    y0 = {z0[1] * x[2] - z0[2] * x[1], z0[2] * x[0] - z0[0] * x[2], z0[0] * x[1] - z0[1] * x[0]};
  }

  const double s = std::sin(beta);
  const double c = std::cos(beta);
  BarFrame f;
  f.length = length;
  f.x = x;
  for (std::size_t i = 0; i < 3; ++i) {
    f.y[i] = c * y0[i] + s * z0[i];
    f.z[i] = -s * y0[i] + c * z0[i];
  }
  return f;
}

}  // namespace brq_elements
