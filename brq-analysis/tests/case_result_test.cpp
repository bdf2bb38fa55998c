#include "brq_analysis/results/case_result.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using brq_analysis::BarCubicLoad;
using brq_analysis::BarForces;
using brq_analysis::BarLocalLoad;
using brq_analysis::BarPatchLoad;
using brq_analysis::BarPointLoad;

constexpr double kL = 4.0;
constexpr std::size_t kTy = 1, kTz = 2, kMx = 3, kMy = 4, kMz = 5;

// A transverse load on a simply supported bar, described independently of the record: point
// loads (absolute position, force) and a piecewise-linear density with its kinks.
struct Loading {
  std::vector<std::pair<double, double>> points;
  std::function<double(double)> density = [](double) { return 0.0; };
  std::vector<double> kinks;

  // ∫_0^x s^k q(s) ds, exact for the piecewise-linear density: 3-point Gauss between kinks,
  // which never samples a jump.
  double density_moment(double x, int k) const {
    std::vector<double> cuts = {0.0};
    for (double c : kinks)
      if (c > 0.0 && c < x) cuts.push_back(c);
    cuts.push_back(x);
    const double r = std::sqrt(0.6);
    double sum = 0.0;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
      const double m = (cuts[i] + cuts[i + 1]) / 2, h = (cuts[i + 1] - cuts[i]) / 2;
      const auto f = [&](double s) { return std::pow(s, k) * density(s); };
      sum += h * (5.0 * f(m - r * h) + 8.0 * f(m) + 5.0 * f(m + r * h)) / 9.0;
    }
    return sum;
  }
  double before(double x) const {  // load on [0, x)
    double q = density_moment(x, 0);
    for (auto [a, p] : points)
      if (a < x) q += p;
    return q;
  }
  double moment_before(double x) const {  // ∫_0^x (x - s) q(s) ds
    double m = x * density_moment(x, 0) - density_moment(x, 1);
    for (auto [a, p] : points)
      if (a < x) m += p * (x - a);
    return m;
  }
  double total() const {
    double t = density_moment(kL, 0);
    for (auto [a, p] : points) t += p;
    return t;
  }
  double support_at_origin() const {
    double about_origin = density_moment(kL, 1);
    for (auto [a, p] : points) about_origin += a * p;
    return total() - about_origin / kL;
  }
  double shear(double x) const { return support_at_origin() - before(x); }
  double moment(double x) const { return support_at_origin() * x - moment_before(x); }
};

struct AlongCase {
  std::string name;
  int axis;  // 1: local y, 2: local z
  std::array<double, 3> span{};  // polynomial coefficients along that axis
  std::vector<BarLocalLoad> local;
  Loading loading;
  double midspan_moment;  // closed form, magnitude for a load along +z
};

std::array<double, 3> along(int axis, double value) {
  std::array<double, 3> v{};
  v[static_cast<std::size_t>(axis)] = value;
  return v;
}

std::vector<AlongCase> along_cases() {
  const double p = 10.0, q = 3.0;
  std::vector<AlongCase> cases;
  cases.push_back({"point load at mid-span", 2, {}, {BarPointLoad{0.5, along(2, p)}},
                   Loading{{{kL / 2, p}}, [](double) { return 0.0; }, {}}, p * kL / 4});
  cases.push_back({"uniform load", 2, {q, 0, 0}, {},
                   Loading{{}, [q](double) { return q; }, {}}, q * kL * kL / 8});
  // 2 at ξ = 0.2 rising to 5 at ξ = 0.7.
  const auto patch = [](double s) {
    const double xi = s / kL;
    return xi < 0.2 || xi > 0.7 ? 0.0 : 2.0 + 3.0 * (xi - 0.2) / 0.5;
  };
  cases.push_back({"partial linear load", 2, {},
                   {BarPatchLoad{0.2, 0.7, along(2, 2.0), along(2, 5.0)}},
                   Loading{{}, patch, {0.2 * kL, 0.7 * kL}}, NAN});
  cases.push_back({"point load along y", 1, {}, {BarPointLoad{0.3, along(1, p)}},
                   Loading{{{0.3 * kL, p}}, [](double) { return 0.0; }, {}}, NAN});
  cases.push_back({"partial load along y", 1, {},
                   {BarPatchLoad{0.5, 1.0, along(1, 4.0), along(1, 0.0)}},
                   Loading{{}, [](double s) { return s < 2.0 ? 0.0 : 4.0 * (4.0 - s) / 2.0; },
                           {2.0}},
                   NAN});
  // Everything at once: the record superposes its loads.
  cases.push_back({"uniform, point and partial loads", 2, {q, 0, 0},
                   {BarPointLoad{0.5, along(2, p)},
                    BarPatchLoad{0.2, 0.7, along(2, 2.0), along(2, 5.0)}},
                   Loading{{{kL / 2, p}}, [q, patch](double s) { return q + patch(s); },
                           {0.2 * kL, 0.7 * kL}},
                   NAN});
  return cases;
}

// Simply supported: pinned ends, the end shears are the support forces.
BarForces simply_supported(const AlongCase& c) {
  BarForces b;
  b.bar = 1;
  b.length = kL;
  const double origin = c.loading.support_at_origin();
  const double total = c.loading.total();
  b.f_local[static_cast<std::size_t>(c.axis)] = -origin;
  b.f_local[6 + static_cast<std::size_t>(c.axis)] = -(total - origin);
  b.span_load[static_cast<std::size_t>(c.axis)] = c.span;
  b.local_loads = c.local;
  return b;
}

TEST(BarForcesAlong, SimplySupportedBarFollowsStatics) {
  for (const AlongCase& c : along_cases()) {
    SCOPED_TRACE(c.name);
    const BarForces b = simply_supported(c);
    // A load along +y bends the other way in the sign convention of Mz.
    const std::size_t shear = c.axis == 2 ? kTz : kTy;
    const std::size_t moment = c.axis == 2 ? kMy : kMz;
    const double sign = c.axis == 2 ? 1.0 : -1.0;
    for (double xi : {0.0, 0.1, 0.2, 0.25, 0.3, 0.45, 0.5, 0.6, 0.7, 0.75, 0.9, 1.0}) {
      const double x = xi * kL;
      EXPECT_NEAR(b.force_at(moment, xi), sign * c.loading.moment(x), 1e-10) << "xi " << xi;
      if (xi < 1.0) {  // at the extremity the end value holds
        EXPECT_NEAR(b.force_at(shear, xi), c.loading.shear(x), 1e-10) << "xi " << xi;
      }
    }
    if (!std::isnan(c.midspan_moment)) {
      EXPECT_NEAR(b.force_at(kMy, 0.5), c.midspan_moment, 1e-12);
    }
  }
}

TEST(BarForcesAlong, ShearStepsAtAPointLoad) {
  const AlongCase c = along_cases()[0];
  const BarForces b = simply_supported(c);
  EXPECT_DOUBLE_EQ(b.force_at(kTz, 0.5 - 1e-9), 5.0);
  EXPECT_DOUBLE_EQ(b.force_at(kTz, 0.5), 5.0);  // origin side at the load
  EXPECT_DOUBLE_EQ(b.force_at(kTz, 0.5 + 1e-9), -5.0);
  EXPECT_DOUBLE_EQ(b.force_at(kTz, 1.0), -5.0);
}

TEST(BarForcesAlong, EndValuesHoldWithLoadsAtTheEnds) {
  // Loads right at the nodes: the end values are the end forces, the span sees what is left.
  BarForces b;
  b.length = kL;
  b.f_local = {1, -4, -3, 0.5, 2, -1, 2, -2, -3, 0, -1.5, 7};
  b.local_loads = {BarPointLoad{0.0, {1, 2, 3}}, BarPointLoad{1.0, {-1, 2, 1}},
                   BarPatchLoad{0.0, 0.3, {0, 1, 1}, {2, 0, 1}}};
  const auto at0 = b.forces_at(0.0);
  const auto at1 = b.forces_at(1.0);
  for (std::size_t c = 0; c < 6; ++c) {
    EXPECT_NEAR(at0[c], -b.f_local[c], 1e-12) << c;
    EXPECT_NEAR(at1[c], b.f_local[6 + c], 1e-12) << c;
  }
  // Just inside the origin the load at the origin has been passed.
  EXPECT_NEAR(b.force_at(kTz, 1e-12), -b.f_local[2] - 3.0, 1e-9);
}

TEST(BarForcesAlong, ComponentReadsAgree) {
  BarForces b;
  b.length = 2.5;
  b.f_local = {-3, 1, 2, 4, -5, 6, 3, -1.5, -2.5, -4, 3, 1};
  b.span_load = {{{1, 2, -1}, {0.5, -1, 3}, {0, 1, 0}}};
  b.local_loads = {BarPointLoad{0.4, {1, -2, 0.5}}};
  EXPECT_DOUBLE_EQ(b.force_at(0, 0.0), 3.0);   // minus the origin axial force
  EXPECT_DOUBLE_EQ(b.force_at(0, 1.0), 3.0);   // tension-positive
  for (double xi : {-0.5, 0.0, 0.3, 0.4, 0.8, 1.0, 1.5}) {
    const auto all = b.forces_at(xi);
    for (std::size_t c = 0; c < 6; ++c) EXPECT_EQ(all[c], b.force_at(c, xi)) << c;
    EXPECT_EQ(b.force_at(kMx, xi), -4.0);
  }
  EXPECT_TRUE(std::isnan(b.force_at(6, 0.5)));
}

// End torques that do not balance the torque between them, as an envelope pairs them: each end
// reads its own, and between the ends the bar's torque adds to their linear blend.
TEST(BarForcesAlong, UnbalancedEndTorquesReadAtTheirEnds) {
  const double t0 = 3.0, t1 = -2.0;
  BarForces b;
  b.length = 2.5;
  BarCubicLoad torque{0.0, 1.0, {}};
  torque.density[3] = {t0, t1, 0.0, 0.0};
  for (const bool loaded : {false, true}) {
    b.local_loads.clear();
    if (loaded) b.local_loads = {torque};
    b.f_local[3] = 7.0;
    b.f_local[9] = -40.0;
    const double total = loaded ? b.length * (t0 + t1 / 2.0) : 0.0;
    EXPECT_EQ(b.force_at(kMx, 0.0), -7.0) << loaded;
    EXPECT_EQ(b.force_at(kMx, 1.0), -40.0) << loaded;
    for (double xi : {0.0, 0.3, 0.5, 1.0}) {
      const double between = loaded ? b.length * (t0 * xi + t1 * xi * xi / 2.0) : 0.0;
      EXPECT_NEAR(b.force_at(kMx, xi), -7.0 * (1.0 - xi) - 40.0 * xi + xi * total - between,
                  1e-13 * 40.0) << xi;
      EXPECT_EQ(b.forces_at(xi)[kMx], b.force_at(kMx, xi)) << xi;
    }
  }
}

// A record in equilibrium balances its end torques and the torque between them only to rounding:
// its Mx is read from the origin alone, so an extremity torque a few units off leaves it as it is.
TEST(BarForcesAlong, BalancedEndTorquesReadFromTheOrigin) {
  BarForces b;
  b.length = 3.0;
  BarCubicLoad torque{0.0, 1.0, {}};
  torque.density[3] = {0.1, 0.7, -0.2, 0.05};
  b.local_loads = {torque};
  b.f_local[3] = 7.3;
  const double total = b.length * (0.1 + 0.7 / 2.0 - 0.2 / 3.0 + 0.05 / 4.0);
  b.f_local[9] = -7.3 - total;
  std::vector<std::array<double, 6>> reads;
  for (const double xi : {0.0, 0.3, 0.5, 0.8}) reads.push_back(b.forces_at(xi));
  for (const int ulps : {-64, -7, -1, 1, 7, 64}) {
    BarForces off = b;
    for (int k = 0; k < std::abs(ulps); ++k)
      off.f_local[9] = std::nextafter(off.f_local[9], ulps > 0 ? 1e300 : -1e300);
    std::size_t i = 0;
    for (const double xi : {0.0, 0.3, 0.5, 0.8}) {
      EXPECT_EQ(off.force_at(kMx, xi), reads[i][kMx]) << ulps << " " << xi;
      EXPECT_EQ(off.forces_at(xi)[kMx], reads[i][kMx]) << ulps << " " << xi;
      ++i;
    }
  }
  EXPECT_NEAR(b.force_at(kMx, 1.0), b.f_local[9], 1e-13 * 7.3);
}

// Simply supported bar, point load P at mid-span: w = P x (3L² − 4x²) / (48 EI) on the first
// half, plus P x / (2 GA) of shear deformation.
TEST(BarForcesDisplacement, PointLoadAtMidSpanIsExact) {
  const double p = 12.0, ei = 300.0;
  for (const double ga : {0.0, 50.0}) {
    for (const int axis : {1, 2}) {
      SCOPED_TRACE("axis " + std::to_string(axis) + ", GA " + std::to_string(ga));
      BarForces b;
      b.length = kL;
      b.eiy = b.eiz = ei;
      b.gasy = b.gasz = ga;
      const std::size_t a = static_cast<std::size_t>(axis);
      b.f_local[a] = b.f_local[6 + a] = -p / 2;
      b.local_loads = {BarPointLoad{0.5, along(axis, p)}};
      const double end_slope = p * kL * kL / (16 * ei);
      // θz = dv/dx, θy = −dw/dx
      const std::size_t rot = axis == 1 ? 5 : 4;
      const double rot_sign = axis == 1 ? 1.0 : -1.0;
      b.d_local[rot] = rot_sign * end_slope;
      b.d_local[6 + rot] = -rot_sign * end_slope;
      for (double xi : {0.1, 0.25, 0.5, 0.8}) {
        const double x = std::min(xi, 1.0 - xi) * kL;
        const double dx_sign = xi <= 0.5 ? 1.0 : -1.0;
        double defl = p * x * (3 * kL * kL - 4 * x * x) / (48 * ei);
        double slope = dx_sign * p * (3 * kL * kL - 12 * x * x) / (48 * ei);
        if (ga != 0.0) {
          defl += p * x / (2 * ga);
          slope += dx_sign * p / (2 * ga);
        }
        const auto d = b.local_disp_at(xi);
        EXPECT_NEAR(d[a], defl, 1e-12) << "xi " << xi;
        if (xi != 0.5) {
          EXPECT_NEAR(d[rot], rot_sign * slope, 1e-12) << "xi " << xi;
        }
      }
    }
  }
}

BarForces loaded_bar() {
  BarForces b;
  b.length = 3.0;
  b.f_local = {1, -2, 3, 0.5, -1, 2, 0.5, -1, -4, -0.5, 2, 1};
  b.d_local = {1e-3, 2e-3, -1e-3, 1e-4, 3e-4, -2e-4, 2e-3, -1e-3, 4e-3, -2e-4, 1e-4, 5e-4};
  b.eiy = 250.0;
  b.eiz = 400.0;
  return b;
}

void expect_same_along(const BarForces& a, const BarForces& b) {
  for (double xi : {0.0, 0.15, 0.4, 0.5, 0.77, 1.0}) {
    const auto fa = a.forces_at(xi), fb = b.forces_at(xi);
    const auto da = a.local_disp_at(xi), db = b.local_disp_at(xi);
    for (std::size_t c = 0; c < 6; ++c) {
      EXPECT_NEAR(fa[c], fb[c], 1e-11) << "force " << c << " at " << xi;
      EXPECT_NEAR(da[c], db[c], 1e-13) << "disp " << c << " at " << xi;
    }
  }
}

TEST(BarForcesDisplacement, FullLengthPatchMatchesThePolynomialLoad) {
  BarForces poly = loaded_bar();
  poly.span_load = {{{1.0, 2.0, 0}, {-2.0, 3.0, 0}, {0.5, -1.5, 0}}};
  BarForces patch = loaded_bar();
  patch.local_loads = {BarPatchLoad{0.0, 1.0, {1.0, -2.0, 0.5}, {3.0, 1.0, -1.0}}};
  expect_same_along(poly, patch);

  // With shear deformation the two agree for a uniform load, whose shear is linear.
  poly = loaded_bar();
  poly.gasy = 90.0;
  poly.gasz = 70.0;
  patch = poly;
  poly.span_load = {{{1.0, 0, 0}, {-2.0, 0, 0}, {0.5, 0, 0}}};
  patch.local_loads = {BarPatchLoad{0.0, 1.0, {1.0, -2.0, 0.5}, {1.0, -2.0, 0.5}}};
  expect_same_along(poly, patch);
}

TEST(BarForcesDisplacement, SplitPatchesAddUpToTheWholeOne) {
  BarForces whole = loaded_bar();
  whole.gasy = 90.0;
  whole.gasz = 70.0;
  BarForces split = whole;
  whole.local_loads = {BarPatchLoad{0.1, 0.9, {0, 1, -2}, {0, 5, 2}}};
  // Density at ξ = 0.4 is 1 + 4·0.375 = 2.5 along y and −2 + 4·0.375 = −0.5 along z.
  split.local_loads = {BarPatchLoad{0.1, 0.4, {0, 1, -2}, {0, 2.5, -0.5}},
                       BarPatchLoad{0.4, 0.9, {0, 2.5, -0.5}, {0, 5, 2}}};
  expect_same_along(whole, split);
}

TEST(BarForcesDisplacement, EndDisplacementsAreTheRecordedOnes) {
  BarForces b = loaded_bar();
  b.gasy = 90.0;
  b.gasz = 70.0;
  b.span_load = {{{1, 1, 1}, {2, -1, 0.5}, {-1, 2, 1}}};
  b.local_loads = {BarPointLoad{0.3, {1, 2, -3}}, BarPatchLoad{0.5, 0.8, {0, 1, 2}, {1, -1, 0}}};
  const auto d0 = b.local_disp_at(0.0), d1 = b.local_disp_at(1.0);
  for (std::size_t c : {0u, 1u, 2u, 3u}) {
    EXPECT_NEAR(d0[c], b.d_local[c], 1e-14) << c;
    EXPECT_NEAR(d1[c], b.d_local[6 + c], 1e-14) << c;
  }
}

}  // namespace

// A patch a few rounding units wide reads like the point load of its resultant at its centroid:
// no step or ramp of its large slope may swamp the result. The end state is zero, so that only
// the load's own terms are read.
TEST(BarForcesDisplacement, NarrowPatchReadsAsItsResultant) {
  const std::array<double, 3> w1{1.0e3, 2.0e3, -3.0e3}, w2{2.0e3, 4.0e3, -6.0e3};  // one centroid
  const double a = 0.3;
  for (const double asked : {2e-12, 1e-9, 1e-6}) {
    SCOPED_TRACE(asked);
    const double width = (a + asked) - a;  // as the abscissae hold it
    BarForces patch = loaded_bar();
    patch.f_local = {};
    patch.d_local = {};
    patch.ea = 500.0;
    BarForces point = patch;
    patch.local_loads = {BarPatchLoad{a, a + width, w1, w2}};
    std::array<double, 3> resultant{};
    for (std::size_t k = 0; k < 3; ++k) resultant[k] = (w1[k] + w2[k]) / 2.0 * width * patch.length;
    point.local_loads = {BarPointLoad{a + width * 5.0 / 9.0, resultant}};
    const double force = 6.0e3 * width * patch.length;
    const double disp = force * patch.length * patch.length * patch.length / patch.eiy;
    for (double xi : {0.0, 0.15, 0.5, 0.77, 1.0}) {
      const auto fa = patch.forces_at(xi), fb = point.forces_at(xi);
      const auto da = patch.local_disp_at(xi), db = point.local_disp_at(xi);
      for (std::size_t c = 0; c < 6; ++c) {
        EXPECT_NEAR(fa[c], fb[c], 1e-9 * force * patch.length) << "force " << c << " at " << xi;
        EXPECT_NEAR(da[c], db[c], 1e-9 * disp) << "disp " << c << " at " << xi;
      }
    }
  }
}

// A torque t0 + t1·ξ per length (a torsional bed's reaction) on a bar held against twist at both
// ends: θx = (L/GJ)·∫Mx with Mx = −f[3] − L·(t0·ξ + t1·ξ²/2) and ∫₀¹Mx = 0.
TEST(BarForcesDisplacement, TwistUnderADistributedTorqueIsTheIntegralOfMx) {
  const double t0 = 3.0, t1 = -2.0, gj = 80.0;
  BarForces b;
  b.length = 2.5;
  b.eiy = 250.0;
  b.eiz = 400.0;
  b.gj = gj;
  const double L = b.length;
  BarCubicLoad torque{0.0, 1.0, {}};
  torque.density[3] = {t0, t1, 0.0, 0.0};
  b.local_loads = {torque};
  b.f_local[3] = -L * (t0 / 2.0 + t1 / 6.0);
  b.f_local[9] = -L * (t0 + t1 / 2.0) - b.f_local[3];
  for (double xi : {0.0, 0.2, 0.5, 0.85, 1.0}) {
    const double mx = -b.f_local[3] - L * (t0 * xi + t1 * xi * xi / 2.0);
    const double theta = (L / gj) * (-b.f_local[3] * xi - L * (t0 * xi * xi / 2.0 + t1 * xi * xi * xi / 6.0));
    EXPECT_NEAR(b.force_at(kMx, xi), mx, 1e-12) << xi;
    EXPECT_NEAR(b.local_disp_at(xi)[3], theta, 1e-15) << xi;
  }
}
