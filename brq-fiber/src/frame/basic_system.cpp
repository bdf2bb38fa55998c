// The basic system of the frame element: force interpolation b(ξ), what it carries between the
// basic and the section quantities, and compatibility Γ.
//
// Γ (6×12) from local end displacements (ux, uy, uz, rx, ry, rz at end 1 then end 2):
// v_N = ux2 − ux1, v_T = rx2 − rx1, v_Mz,i = rz_i − (uy2 − uy1)/l, v_My,i = ry_i + (uz2 − uz1)/l.
#include <array>

#include "brq_fiber/frame/fiber_frame_element.hpp"

namespace brq_fiber::frame {

namespace {

using Gamma = std::array<std::array<double, 12>, 6>;

Gamma gamma_of(double l) {
  Gamma g{};
  g[0][0] = -1.0, g[0][6] = 1.0;
  g[1][3] = -1.0, g[1][9] = 1.0;
  for (std::size_t end = 0; end < 2; ++end) {
    std::array<double, 12>& mz = g[2 + end];
    mz[1] = 1.0 / l, mz[7] = -1.0 / l, mz[5 + 6 * end] = 1.0;
    std::array<double, 12>& my = g[4 + end];
    my[2] = -1.0 / l, my[8] = 1.0 / l, my[4 + 6 * end] = 1.0;
  }
  return g;
}

// Row r of b(ξ): the section force r as coefficients of q.
std::array<double, 6> b_row(std::size_t r, double xi) {
  std::array<double, 6> row{};
  if (r == 0) {
    row[0] = 1.0;
  } else {
    row[2 * r] = xi - 1.0;
    row[2 * r + 1] = xi;
  }
  return row;
}

}  // namespace

std::array<std::array<double, 6>, 3> force_interpolation(double xi) { return {b_row(0, xi), b_row(1, xi), b_row(2, xi)}; }

engine::Resultants station_target(const Vector6& q, double xi) {
  return {q[0], -((xi - 1.0) * q[2] + xi * q[3]), (xi - 1.0) * q[4] + xi * q[5]};
}

void accumulate_station_deformation(Vector6& v, const engine::StrainPlane& plane, double xi, double w) {
  const double e_mz = -plane.theta_z, e_my = plane.theta_y;
  v[0] += w * plane.eps0;
  v[2] += w * (xi - 1.0) * e_mz;
  v[3] += w * xi * e_mz;
  v[4] += w * (xi - 1.0) * e_my;
  v[5] += w * xi * e_my;
}

void accumulate_station_flex(Matrix6& f_elem, const Matrix3& f, double xi, double w) {
  const std::array<std::array<double, 6>, 3> b = force_interpolation(xi);
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t s = 0; s < 3; ++s) {
      const double wf = w * f[r][s];
      for (std::size_t i = 0; i < 6; ++i) {
        if (b[r][i] == 0.0) continue;
        for (std::size_t j = 0; j < 6; ++j) f_elem[i][j] += b[r][i] * wf * b[s][j];
      }
    }
  }
}

Matrix12 local_stiffness_from_basic(const Matrix6& k, double l) {
  const Gamma g = gamma_of(l);
  std::array<std::array<double, 12>, 6> kg{};  // K·Γ
  for (std::size_t i = 0; i < 6; ++i)
    for (std::size_t m = 0; m < 6; ++m)
      for (std::size_t c = 0; c < 12; ++c) kg[i][c] += k[i][m] * g[m][c];
  Matrix12 out{};
  for (std::size_t a = 0; a < 12; ++a)
    for (std::size_t i = 0; i < 6; ++i) {
      if (g[i][a] == 0.0) continue;
      for (std::size_t c = 0; c < 12; ++c) out[12 * a + c] += g[i][a] * kg[i][c];
    }
  return out;
}

Vector6 basic_deformations(std::span<const double, 12> d_local, double l) {
  const Gamma g = gamma_of(l);
  Vector6 v{};
  for (std::size_t i = 0; i < 6; ++i)
    for (std::size_t c = 0; c < 12; ++c) v[i] += g[i][c] * d_local[c];
  return v;
}

std::array<double, 12> local_end_forces(const Vector6& q, double l) {
  const Gamma g = gamma_of(l);
  std::array<double, 12> f{};
  for (std::size_t i = 0; i < 6; ++i)
    for (std::size_t c = 0; c < 12; ++c) f[c] += g[i][c] * q[i];
  return f;
}

}  // namespace brq_fiber::frame
