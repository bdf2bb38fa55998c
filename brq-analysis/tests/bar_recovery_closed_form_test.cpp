// Forces and displacements inside bars against closed forms: bars on a Winkler bed, released
// ends and axial span loads, where one element is exact; Hetényi's infinite beam, where the
// answer converges with the mesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_analysis/results/static_results.hpp"
#include "frame_fixtures.hpp"

namespace {

using namespace frame_fixtures;
using brq_analysis::StaticResults;
using brq_analysis::solve_static;

constexpr std::size_t kU = 0, kV = 1, kW = 2, kThetaY = 4, kThetaZ = 5;
constexpr std::size_t kTy = 1, kTz = 2, kMy = 4, kMz = 5;

// Clamped but free to twist: the bar's torsion keeps one equation in a model of one bar.
inline constexpr Flags6 kClampedTwisting{true, true, true, false, true, true};

enum class Read { Disp, Force };

// One value read from a bar of the solved case, its closed form and the magnitude it is judged
// against (relative tolerance × scale).
struct Probe {
  std::size_t bar;  // position
  Read read;
  std::size_t comp;
  double xi;
  double expected;
  double scale;
};

struct Row {
  std::string name;
  Model model;
  std::vector<Probe> probes;
};

// Propped cantilever clamped at s = 0, hinged at s = L, uniform load q (deflection along q):
// y(s) = q·s²·(3L² − 5Ls + 2s²)/(48EI) and its slope.
double propped(double q, double L, double ei, double s) {
  return q * s * s * (3 * L * L - 5 * L * s + 2 * s * s) / (48 * ei);
}
double propped_slope(double q, double L, double ei, double s) {
  return q * (6 * L * L * s - 15 * L * s * s + 8 * s * s * s) / (48 * ei);
}

// A straight beam of `bars` elements over [0, length] on a bed of modulus k in every direction,
// with no support: under a uniform load it settles as a rigid body.
Row free_beam_on_soil(bool zoned) {
  const int bars = 4;
  const double length = 8.0, k = 2.0e3, q = 6.0;
  Builder b;
  for (int i = 0; i <= bars; ++i) b.node(i * length / bars);
  const double lb = length / bars;
  for (int i = 0; i < bars; ++i) {
    Bar& bar = b.bar(i + 1, i + 2);
    const SoilProps soil{k, k, k, k};
    if (zoned)
      bar.soil_zones = {SoilZone{soil, 0.7 * lb}, SoilZone{soil, lb}};
    else
      bar.soil = soil;
  }
  std::vector<Load> loads;
  for (int i = 0; i < bars; ++i) loads.push_back(uniform(i + 1, -q));
  b.load_case(loads);
  Row row{zoned ? "free beam on a zoned bed" : "free beam on a uniform bed", b.model, {}};
  for (std::size_t bar = 0; bar < static_cast<std::size_t>(bars); ++bar)
    for (double xi : {0.0, 0.3, 0.55, 1.0}) {
      row.probes.push_back({bar, Read::Disp, kW, xi, -q / k, q / k});
      for (std::size_t c : {kTz, kTy}) row.probes.push_back({bar, Read::Force, c, xi, 0.0, q * lb});
      for (std::size_t c : {kMy, kMz}) row.probes.push_back({bar, Read::Force, c, xi, 0.0, q * lb * lb});
    }
  return row;
}

// One bar clamped at both nodes, its far end released in x–z bending: a propped cantilever.
Row hinge_at_extremity() {
  const double L = 5.0, q = 4.0, ei = kE * kIy;
  Builder b;
  b.bar(b.node(0.0), b.node(L)).releases.ry_ex = true;
  b.support(1, kFixed);
  b.support(2, kClampedTwisting);
  b.load_case({uniform(1, -q)});
  Row row{"clamped bar hinged at its far end", b.model, {}};
  const double scale = q * L * L * L * L / ei;
  for (double xi : {0.2, 0.5, 0.8, 1.0})
    row.probes.push_back({0, Read::Disp, kW, xi, -propped(q, L, ei, xi * L), scale});
  // θy = −dw/dx: the released end turns although its node is clamped.
  for (double xi : {0.5, 1.0})
    row.probes.push_back({0, Read::Disp, kThetaY, xi, propped_slope(q, L, ei, xi * L), scale / L});
  return row;
}

// The mirror image in both planes: hinge at the origin, clamp at the far end, loads along local
// y and z (two condensation steps).
Row hinge_at_origin_both_planes() {
  const double L = 4.0, qy = 3.0, qz = -5.0;
  Builder b;
  Bar& bar = b.bar(b.node(0.0), b.node(L));
  bar.releases.ry_or = true;
  bar.releases.rz_or = true;
  b.support(1, kFixed);
  b.support(2, kClampedTwisting);
  b.load_case({load::BarUniform{1, LoadFrame::Local, F3{0.0, qy, qz}}});
  Row row{"hinged origin, clamped extremity, both planes", b.model, {}};
  const double eiy = kE * kIy, eiz = kE * kIz;
  for (double xi : {0.0, 0.3, 0.6}) {
    const double s = (1.0 - xi) * L;  // from the clamp
    row.probes.push_back({0, Read::Disp, kV, xi, propped(qy, L, eiz, s), qy * std::pow(L, 4) / eiz});
    row.probes.push_back({0, Read::Disp, kW, xi, propped(qz, L, eiy, s), -qz * std::pow(L, 4) / eiy});
    // d/dx = −d/ds; θz = dv/dx, θy = −dw/dx.
    row.probes.push_back(
        {0, Read::Disp, kThetaZ, xi, -propped_slope(qy, L, eiz, s), qy * std::pow(L, 3) / eiz});
    row.probes.push_back(
        {0, Read::Disp, kThetaY, xi, propped_slope(qz, L, eiy, s), -qz * std::pow(L, 3) / eiy});
  }
  return row;
}

// Clamped at both ends under an axial load: u is the integral of N/EA.
Row clamped_axial(const std::string& name, const Load& load, const std::function<double(double)>& u,
                  double scale) {
  Builder b;
  b.bar(b.node(0.0), b.node(6.0));
  b.support(1, kFixed);
  b.support(2, kClampedTwisting);
  b.load_case({load});
  Row row{name, b.model, {}};
  for (double xi : {0.15, 0.3, 0.5, 0.85}) row.probes.push_back({0, Read::Disp, kU, xi, u(xi), scale});
  return row;
}

std::vector<Row> rows() {
  const double L = 6.0, ea = kE * kArea, p = 12.0, q = 7.0, a = 0.3;
  return {
      free_beam_on_soil(false),
      free_beam_on_soil(true),
      hinge_at_extremity(),
      hinge_at_origin_both_planes(),
      clamped_axial("axial point load P at a",
                    load::BarConcentrated{1, LoadFrame::Local, a, F3{p, 0.0, 0.0}},
                    [=](double xi) {
                      const double x = xi * L, at = a * L;
                      return x <= at ? p * x * (L - at) / (ea * L) : p * at * (L - x) / (ea * L);
                    },
                    p * L / ea),
      clamped_axial("uniform axial load", load::BarUniform{1, LoadFrame::Local, F3{q, 0.0, 0.0}},
                    [=](double xi) { return q * xi * L * (L - xi * L) / (2 * ea); }, q * L * L / ea),
      clamped_axial("linear axial load",
                    load::BarLinear{1, LoadFrame::Local, F3{}, F3{q, 0.0, 0.0}, 0.0, 1.0},
                    [=](double xi) { return q * L * L * (xi - xi * xi * xi) / (6 * ea); }, q * L * L / ea),
      clamped_axial("axial patch on [0.2, 0.7]",
                    load::BarLinear{1, LoadFrame::Local, F3{q, 0.0, 0.0}, F3{q, 0.0, 0.0}, 0.2, 0.7},
                    [=](double xi) {
                      // EA·u = N0·x − ∫₀ˣ q(s)(x − s) ds, N0 = T·(L − c)/L from u(L) = 0.
                      const double x = xi * L, x1 = 0.2 * L, x2 = 0.7 * L;
                      const double n0 = q * (x2 - x1) * (L - (x1 + x2) / 2.0) / L;
                      const double end = std::clamp(x, x1, x2), loaded = end - x1;
                      return (n0 * x - q * (loaded * loaded / 2.0 + loaded * (x - end))) / ea;
                    },
                    q * L * L / ea),
  };
}

TEST(BarRecoveryClosedForm, OneTableOfSmallModels) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.name);
    const StaticResults r = solve_static(row.model);
    ASSERT_EQ(r.cases.size(), 1u);
    for (const Probe& p : row.probes) {
      const auto& bar = r.cases[0].bar_forces.at(p.bar);
      const double got = p.read == Read::Disp ? bar.local_disp_at(p.xi)[p.comp] : bar.force_at(p.comp, p.xi);
      EXPECT_NEAR(got, p.expected, 1e-9 * p.scale)
          << (p.read == Read::Disp ? "disp " : "force ") << p.comp << " of bar " << p.bar << " at " << p.xi;
    }
  }
}

// An infinite beam on a Winkler bed under a point load P: M = P/(4β) under the load and
// w = P·β/(2k), β = (k/(4EI))^¼. The moment read from the bar's diagram converges with the
// mesh; the soil left out of the end forces would leave it off by a mesh-dependent amount.
TEST(BarRecoveryClosedForm, HetenyiInfiniteBeamConvergesWithTheMesh) {
  const double k = 1.0e4, P = 50.0, half = 20.0, ei = kE * kIy;
  const double beta = std::pow(k / (4.0 * ei), 0.25);
  const double m_exact = P / (4.0 * beta);
  double previous = INFINITY;
  for (int per_side : {20, 40, 80, 160}) {
    Builder b;
    const double h = half / per_side;
    for (int i = 0; i <= 2 * per_side; ++i) b.node(-half + i * h);
    for (int i = 0; i < 2 * per_side; ++i) b.bar(i + 1, i + 2).soil = SoilProps{k, k, k, k};
    b.load_case({nodal(per_side + 1, kW, -P)});
    const StaticResults r = solve_static(b.model);
    const auto& left = r.cases[0].bar_forces.at(static_cast<std::size_t>(per_side - 1));
    const auto& right = r.cases[0].bar_forces.at(static_cast<std::size_t>(per_side));
    // Sagging under a downward load; the same value from both sides of the load.
    const double m = left.force_at(kMy, 1.0);
    EXPECT_NEAR(right.force_at(kMy, 0.0), m, 1e-9 * m_exact) << per_side;
    const double error = std::abs(std::abs(m) - m_exact) / m_exact;
    EXPECT_LT(error, previous) << per_side;
    previous = error;
    EXPECT_NEAR(*r.node_disp(0, per_side + 1, kW), -P * beta / (2.0 * k), 2e-3 * P * beta / (2.0 * k));
  }
  EXPECT_LT(previous, 1e-4);
}

}  // namespace
