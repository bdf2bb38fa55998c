// Consistent mass block of a bar with a varying line mass, by Gauss–Legendre quadrature.
#include <stdexcept>
#include <utility>

#include "brq_analysis/mass_damping/mass_blocks.hpp"

namespace brq_analysis::mass_damping {
namespace {

// The 6-point Gauss–Legendre rule mapped to [0, 1]: points in increasing ξ, weights summing to 1.
struct QuadraturePoint {
  double xi;
  double w;
};
// Six Gauss points integrate polynomials up to degree 11 exactly, so cubic-by-cubic shape products
// (degree 6) times a parabolic law (degree 2) are exact.
constexpr std::array<QuadraturePoint, 6> kGauss6{{
    {0.033765242898423975, 0.08566224618958517},
    {0.16939530676686776, 0.18038078652406933},
    {0.38069040695840156, 0.23395696728634552},
    {0.6193095930415985, 0.23395696728634552},
    {0.8306046932331322, 0.18038078652406933},
    {0.966234757101576, 0.08566224618958517},
}};

// Linear-shape mass of one pair of local indices with law q.
void add_linear_pair(Block12& block, std::size_t i, std::size_t k, const LineMassLaw& q, double l) {
  // These assignments overwrite the four entries rather than adding to them, so callers must place
  // every linear pair before any Hermite block that shares an index. With a uniform law q = a, n00
  // = n11 = a·l/3 and n01 = a·l/6.
  double n00 = 0.0, n01 = 0.0, n11 = 0.0;
  for (const QuadraturePoint& p : kGauss6) {
    const double w = p.w * l * q.at(p.xi);
    const double n0 = 1.0 - p.xi, n1 = p.xi;
    n00 += w * n0 * n0;
    n01 += w * n0 * n1;
    n11 += w * n1 * n1;
  }
  block[12 * i + i] = n00;
  block[12 * i + k] = block[12 * k + i] = n01;
  block[12 * k + k] = n11;
}

struct Visitor {
  double xi;
  double operator()(const LineMassLaw::Uniform& u) const { return u.a; }
  double operator()(const LineMassLaw::Linear& u) const { return u.a * (1.0 - xi) + u.b * xi; }
  double operator()(const LineMassLaw::Parabolic& u) const {
    return u.a + xi * (4.0 * u.b - u.c - 3.0 * u.a) + xi * xi * 2.0 * (u.a + u.c - 2.0 * u.b);
  }
};

}  // namespace

double LineMassLaw::at(double xi) const { return std::visit(Visitor{xi}, kind); }

// Entries in indices are ordered translation and rotation at the start, then translation and
// rotation at the end. All indices are checked before anything is written, so a bad index leaves
// the block unchanged.
void add_hermite_block(Block12& block, const std::array<std::size_t, 4>& indices, const LineMassLaw& mu, double l,
                       double sign) {
  for (std::size_t index : indices)
    if (index > 11) throw std::out_of_range("add_hermite_block: local index above 11");
  for (const QuadraturePoint& p : kGauss6) {
    const double x = p.xi, x2 = x * x, x3 = x2 * x;
    // Cubic Hermite shapes; the two rotational ones are scaled by l, and sign flips them for the
    // second bending plane.
    const std::array<double, 4> h{1.0 - 3.0 * x2 + 2.0 * x3, sign * l * (x - 2.0 * x2 + x3), 3.0 * x2 - 2.0 * x3,
                                  sign * l * (x3 - x2)};
    // The weight folds the Jacobian l, the quadrature weight and the law's value at the point into
    // one factor.
    const double w = l * p.w * mu.at(x);
    for (std::size_t a = 0; a < 4; ++a)
      for (std::size_t b = 0; b < 4; ++b) block[12 * indices[a] + indices[b]] += h[a] * h[b] * w;
  }
}

Block12 consistent_line_mass_block(const LineMassLaw& mu, const LineMassLaw& iota, const LineMassLaw& riy,
                                   const LineMassLaw& riz, double l) {
  // The linear pairs come first because they overwrite entries 4, 5, 10 and 11, to which the
  // Hermite blocks then add.
  Block12 block{};
  add_linear_pair(block, 0, 6, mu, l);    // axial u
  add_linear_pair(block, 3, 9, iota, l);  // torsion θx
  add_linear_pair(block, 4, 10, riy, l);  // θy
  add_linear_pair(block, 5, 11, riz, l);  // θz
  add_hermite_block(block, {1, 5, 7, 11}, mu, l, 1.0);   // plane v
  add_hermite_block(block, {2, 4, 8, 10}, mu, l, -1.0);  // plane w
  return block;
}

}  // namespace brq_analysis::mass_damping
