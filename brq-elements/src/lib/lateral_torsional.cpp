// Lateral-torsional buckling element: Hermite cubics for lateral deflection and twist.
#include "brq_elements/lateral_torsional.hpp"

#include "lib/index_check.hpp"

namespace brq_elements {

namespace {

// Positions inside the 8×8 matrix: the four Hermite values of the lateral deflection, and
// separately the four of the twist, at origin then extremity.
constexpr std::array<std::size_t, 4> kLateral{0, 1, 4, 5};
constexpr std::array<std::size_t, 4> kTwist{2, 3, 6, 7};

// Four-point Gauss–Legendre rule mapped onto ξ in [0, 1]; the weights sum to 1, so each is scaled
// by length below.
constexpr std::array<double, 4> kGauss4Xi{0.06943184420297371, 0.33000947820757187,
                                          0.6699905217924281, 0.9305681557970263};
constexpr std::array<double, 4> kGauss4W{0.17392742256872692, 0.32607257743127305,
                                         0.32607257743127305, 0.17392742256872692};

// Cubic beam stiffness per unit rigidity.
std::array<double, 16> bending_unit(double length) {
  // With length = 2: l3 = 0.125, giving a = 1.5, b = 1.5, c = 2 and d = 1.
  const double l3 = 1.0 / (length * length * length);
  const double a = 12.0 * l3;
  const double b = 6.0 * l3 * length;
  const double c = 4.0 * l3 * length * length;
  const double d = 2.0 * l3 * length * length;
  return {a, b, -a, b, b, c, -b, d, -a, -b, a, -b, b, d, -b, c};
}

}  // namespace

// Scatters a row-major 4×4 block onto rows and columns idx of k8, adding to what is there. Every
// index is checked below 8 before any entry changes.
void ltb_add_block(Mat8& k8, const std::array<std::size_t, 4>& idx, const std::array<double, 16>& b) {
  for (std::size_t i : idx) detail::check_index(i, 8);
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t j = 0; j < 4; ++j) k8[8 * idx[i] + idx[j]] += b[4 * i + j];
  }
}

Mat8 ltb_elastic_stiffness(double ei, double gj, double eiw, double length) {
  Mat8 k{};
  const std::array<double, 16> unit = bending_unit(length);
  std::array<double, 16> lateral{}, torsion{};
  // Consistent Hermite matrix of the first derivatives, per unit GJ: 36/(30L), 0.1, 4L/30 and
  // −L/30 on the pattern of the cubic shapes.
  const double inv30l = 1.0 / (30.0 * length);
  const double a = 36.0 * inv30l;
  const double c = 4.0 * length * length * inv30l;
  const double d = length * length * inv30l;
  const std::array<double, 16> st_venant{a,  0.1,  -a,  0.1,  0.1, c,  -0.1, -d,
                                         -a, -0.1, a,   -0.1, 0.1, -d, -0.1, c};
  for (std::size_t i = 0; i < 16; ++i) {
    lateral[i] = ei * unit[i];
    // The twist block adds the warping rigidity eiw on the same bending pattern as the lateral
    // block.
    torsion[i] = gj * st_venant[i] + eiw * unit[i];
  }
  ltb_add_block(k, kLateral, lateral);
  ltb_add_block(k, kTwist, torsion);
  return k;
}

Mat8 ltb_geometric_stiffness(double m1, double m2, double n, double i0_sq, double beta_x, double length) {
  Mat8 k{};
  const double l2 = length * length;
  for (std::size_t g = 0; g < kGauss4Xi.size(); ++g) {
    const double xi = kGauss4Xi[g];
    const double wl = kGauss4W[g] * length;
    const double xi2 = xi * xi;
    const double xi3 = xi2 * xi;
    // h holds the Hermite cubics at ξ; h1 and h2 are their first and second derivatives with
    // respect to the position along the bar, hence the divisions by length.
    const double h[4] = {1.0 - 3.0 * xi2 + 2.0 * xi3, length * (xi - 2.0 * xi2 + xi3),
                         3.0 * xi2 - 2.0 * xi3, length * (xi3 - xi2)};
    const double h1[4] = {(6.0 * xi2 - 6.0 * xi) / length, 1.0 - 4.0 * xi + 3.0 * xi2,
                          (6.0 * xi - 6.0 * xi2) / length, 3.0 * xi2 - 2.0 * xi};
    const double h2[4] = {(12.0 * xi - 6.0) / l2, (6.0 * xi - 4.0) / length, (6.0 - 12.0 * xi) / l2,
                          (6.0 * xi - 2.0) / length};
    // The moment varies linearly from m1 at the origin to m2 at the extremity.
    const double m = m1 * (1.0 - xi) + m2 * xi;
    const double c = n * i0_sq + beta_x * m;
    for (std::size_t i = 0; i < 4; ++i) {
      for (std::size_t j = 0; j < 4; ++j) {
        // The same value goes into both mirrored entries, keeping k symmetric.
        const double coupling = -wl * m * h2[i] * h[j];  // deflection row, twist column
        k[8 * kLateral[i] + kTwist[j]] += coupling;
        k[8 * kTwist[j] + kLateral[i]] += coupling;
        k[8 * kTwist[i] + kTwist[j]] += -wl * c * h1[i] * h1[j];
      }
    }
  }
  return k;
}

}  // namespace brq_elements
