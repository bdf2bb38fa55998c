// Force-based frame element: stations, construction refusals, the elastic element against the
// Timoshenko beam, and the state determination's fixed points and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <optional>

#include "brq_elements/stiffness.hpp"
#include "brq_fiber/frame/fiber_frame_element.hpp"
#include "expect_failures.hpp"
#include "section_fixtures.hpp"

namespace {

using namespace brq_fiber;
using brq_fiber::frame::FiberFrameElement;
using brq_fiber::frame::FrameElemError;
using brq_fiber::frame::FrameEval;
using brq_fiber::frame::FrameSolveOptions;
using brq_fiber::frame::Vector6;
using brq_fiber::testing::expect_failures;
using brq_fiber::testing::rectangle;

// Young's modulus for every elastic law here and shear modulus for the rigidities: gj is passed as
// kG·j and each shear rigidity as kG times a shear area.
constexpr double kE = 2.0e11;
constexpr double kG = 8.0e10;
// Fed into lengths, rigidities, station rules and deformations to hit each finiteness check.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Elastic in any test's range: the yield stress is far beyond the strains used.
std::vector<ambient::AmbientLaw> elastic_law() { return {ambient::Bilinear{kE, 1e30, std::nullopt}}; }

// Five-point rule shared by most cases; its station count is what eval's `stations` must match.
const GaussLobatto gl5{5};
// The second group is the one the tests read and edit as `element` (iteration cap, tolerances,
// backtracks); every call shares these values unless a copy is edited.
const FrameSolveOptions kOptions{{400, 1e-12, 30, 1e-3}, {100, 1e-12, 40, 1e-3}};

// xi runs over [0, 1] and w carries length: the three-point weights 1/6, 2/3, 1/6 on [0, 1] times
// l = 4 give 2/3, 8/3, 2/3. One point is the midpoint with the whole length. A Concentrated rule
// gives one station whose weight is its hinge length (0.3), not scaled by l.
TEST(FrameStations, GaussLobattoMapsOntoTheBar) {
  const auto three = frame::stations_of(GaussLobatto{3}, 4.0);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[0], (frame::Station{0.0, 2.0 / 3.0}));
  EXPECT_EQ(three[1], (frame::Station{0.5, 8.0 / 3.0}));
  EXPECT_EQ(three[2], (frame::Station{1.0, 2.0 / 3.0}));
  EXPECT_EQ(frame::stations_of(GaussLobatto{1}, 4.0), (std::vector<frame::Station>{{0.5, 4.0}}));
  EXPECT_EQ(frame::stations_of(Concentrated{0.25, 0.3}, 4.0), (std::vector<frame::Station>{{0.25, 0.3}}));
}

// Weights in length units are divided by l to compare with ∫₀¹ xi^p = 1/(p+1); an n-point rule
// must be exact up to degree 2n−3, e.g. cubics for n = 3.
TEST(FrameStations, WeightsSumToLengthAndIntegrateTheirDegreeExactly) {
  const double l = 3.7;
  for (std::uint64_t n = 1; n <= 7; ++n) {
    SCOPED_TRACE(n);
    const auto st = frame::stations_of(GaussLobatto{n}, l);
    ASSERT_EQ(st.size(), n);
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      sum += st[i].w;
      if (i > 0) {
        EXPECT_LT(st[i - 1].xi, st[i].xi);
      }
    }
    EXPECT_NEAR(sum, l, 1e-14 * l);
    // For n = 1 the bound 2n−3 would wrap round in unsigned arithmetic, so the degree loop is
    // skipped.
    if (n < 2) continue;
    for (std::uint64_t p = 0; p <= 2 * n - 3; ++p) {
      double integral = 0.0;
      for (const auto& s : st) integral += s.w * std::pow(s.xi, static_cast<double>(p));
      EXPECT_NEAR(integral / l, 1.0 / static_cast<double>(p + 1), 1e-14) << "degree " << p;
    }
  }
}

// Each case also carries every later fault, so the message shows which check runs first: l, then
// gj, gasy, gasz, the rule, and finally the flexibility singularity.
TEST(FrameElement, ConstructionRefusalsInCheckOrder) {
  const auto fibers = rectangle(0.2, 0.4, 4, 6);
  const auto make = [&](StationRule rule, double l, double gj, std::optional<double> gasy,
                        std::optional<double> gasz) {
    // The outer lambda returns a fresh closure holding copies of its arguments, so each table
    // entry runs independently.
    return [=] { FiberFrameElement::create(rule, fibers, elastic_law(), l, gj, gasy, gasz); };
  };
  const std::string singular =
      "elastic basic flexibility is singular: a deformation mode has no flexibility source (a concentrated/hinge "
      "rule needs BOTH shear rigidities gasy and gasz — the complementary bending mode is otherwise rigid)";
  const std::string bad = "bad frame-element input: ";
  // The strings built by bad + ... live until the whole expect_failures call ends, so their c_str
  // pointers stay valid while compared.
  expect_failures<FrameElemError>({
      {(bad + "l must be finite and > 0").c_str(), make(GaussLobatto{0}, 0.0, kNaN, 0.0, 0.0)},
      {(bad + "l must be finite and > 0").c_str(), make(gl5, kNaN, 1.0, std::nullopt, std::nullopt)},
      {(bad + "gj must be finite and > 0").c_str(), make(GaussLobatto{0}, 2.0, -1.0, 0.0, 0.0)},
      {(bad + "gasy must be finite and > 0 when given").c_str(), make(GaussLobatto{0}, 2.0, 1.0, 0.0, 0.0)},
      {(bad + "gasz must be finite and > 0 when given").c_str(), make(GaussLobatto{0}, 2.0, 1.0, 1.0, kNaN)},
      {(bad + "GaussLobatto points must be in 1..=7").c_str(), make(GaussLobatto{0}, 2.0, 1.0, 1.0, 1.0)},
      {(bad + "GaussLobatto points must be in 1..=7").c_str(), make(GaussLobatto{8}, 2.0, 1.0, 1.0, 1.0)},
      {(bad + "Concentrated xi must be in [0, 1]").c_str(), make(Concentrated{1.0000001, 0.0}, 2.0, 1.0, 1.0, 1.0)},
      {(bad + "Concentrated xi must be in [0, 1]").c_str(), make(Concentrated{kNaN, 0.5}, 2.0, 1.0, 1.0, 1.0)},
      {(bad + "Concentrated hinge_length must be finite and > 0").c_str(),
       make(Concentrated{0.5, 0.0}, 2.0, 1.0, 1.0, 1.0)},
      {singular.c_str(), make(Concentrated{0.5, 0.2}, 2.0, 1.0, 1.0, std::nullopt)},
      {singular.c_str(), make(Concentrated{0.0, 0.2}, 2.0, 1.0, std::nullopt, 1.0)},
      {singular.c_str(), make(GaussLobatto{1}, 2.0, 1.0, std::nullopt, std::nullopt)},
  });
  // Section-level faults come out with a "fiber section:" prefix: two fibres sharing one
  // coordinate cannot resist one of N, Mz, My; an empty fibre list; and a law index beyond the
  // supplied laws.
  expect_failures<FrameElemError>({
      {"fiber section: sup-tangent section matrix is singular: the fiber layout cannot resist one of (N, Mz, My) "
       "— spread the fibers in both y and z",
       [] { FiberFrameElement::create(gl5, {{0.0, 0.1, 1.0, 0}, {0.0, -0.1, 1.0, 0}}, elastic_law(), 2.0, 1.0, {}, {}); }},
      {"fiber section: fiber engine needs at least one fiber",
       [] { FiberFrameElement::create(gl5, {}, elastic_law(), 2.0, 1.0, std::nullopt, std::nullopt); }},
      {"fiber section: fiber 0 references law 3, but only 1 laws were supplied",
       [] { FiberFrameElement::create(gl5, {{0.0, 0.0, 1.0, 3}}, elastic_law(), 2.0, 1.0, {}, {}); }},
  });
  // With both shear rigidities every single-station rule builds, at either end too.
  for (const StationRule& rule : {StationRule{Concentrated{0.0, 0.2}}, StationRule{Concentrated{1.0, 0.2}},
                                  StationRule{Concentrated{0.5, 0.2}}, StationRule{GaussLobatto{1}}}) {
    // A single-station rule builds once both shear rigidities are given, whether the station sits
    // at xi 0, 0.5 or 1.
    EXPECT_NO_THROW(FiberFrameElement::create(rule, fibers, elastic_law(), 2.0, 1.0, 1.0, 1.0));
  }
}

// The elastic fibre element against the exact shear-flexible beam, for points 3..7 with and
// without shear areas.
TEST(FrameElement, ElasticElementIsTheTimoshenkoBeam) {
  // j is the torsion constant; b and h are meshed 6 × 10 below.
  const double b = 0.3, h = 0.5, l = 3.2, j = 2.1e-3;
  const auto fibers = rectangle(b, h, 6, 10);
  // Section properties are summed from the same fibres the element uses, so the reference beam
  // sees the discrete section and can be matched to 1e-12.
  double a = 0.0, iz = 0.0, iy = 0.0;
  for (const Fiber& f : fibers) {
    a += f.area;
    iz += f.y * f.y * f.area;
    iy += f.z * f.z * f.area;
  }
  for (bool shear : {false, true}) {
    for (std::uint64_t points = 3; points <= 7; ++points) {
      SCOPED_TRACE(::testing::Message() << "points " << points << (shear ? " with" : " without") << " shear");
      // Shear areas 0.21 and 0.27 are set only in the shear pass; otherwise sy and sz stay absent.
      brq_model::Props props{.sx = a, .ix = j, .iy = iy, .iz = iz};
      if (shear) props.sy = 0.21, props.sz = 0.27;
      // An absent shear area stays absent, so the element gets no shear rigidity in that plane and
      // bends as Euler–Bernoulli there.
      const auto g_of = [&](const std::optional<double>& as) {
        return as ? std::optional<double>(kG * *as) : std::nullopt;
      };
      const FiberFrameElement el = FiberFrameElement::create(GaussLobatto{points}, fibers, elastic_law(), l,
                                                             kG * j, g_of(props.sy), g_of(props.sz));
      // With a law that stays elastic the basic stiffness does not depend on these deformations,
      // so any small vector serves.
      const FrameEval ev = el.eval({1e-4, 2e-4, -3e-4, 1e-4, 2e-4, 5e-4}, nullptr, kOptions);
      const frame::Matrix12 k = frame::local_stiffness_from_basic(ev.k, l);
      const brq_elements::Mat12 expected = brq_elements::local_stiffness_constant(props, kE, kG, l);
      // Each entry is held to 1e-12 of its own size, floored at 1e-3 of the largest entry so
      // entries that should be zero are not held to an absolute zero tolerance; k is row-major 12
      // × 12.
      double scale = 0.0;
      for (double v : expected) scale = std::fmax(scale, std::abs(v));
      for (std::size_t i = 0; i < 144; ++i)
        EXPECT_NEAR(k[i], expected[i], 1e-12 * std::fmax(std::abs(expected[i]), 1e-3 * scale)) << "entry " << i;
    }
  }
}

TEST(FrameElement, ElasticFlexibilityEntries) {
  const double l = 2.5, gj = 3.0e5, gasy = 4.0e8;
  const auto fibers = rectangle(0.2, 0.4, 4, 8);
  double ea = 0.0, eiz = 0.0;
  for (const Fiber& f : fibers) {
    ea += kE * f.area;
    eiz += kE * f.y * f.y * f.area;
  }
  const FiberFrameElement el = FiberFrameElement::create(GaussLobatto{4}, fibers, elastic_law(), l, gj, gasy, {});
  // A 3 × 3 section flexibility in (N, Mz, My) order; the My entry is 1, so that plane bends with
  // unit flexibility.
  const frame::Matrix3 f0{{{1.0 / ea, 0.0, 0.0}, {0.0, 1.0 / eiz, 0.0}, {0.0, 0.0, 1.0}}};
  // Over a 2.5 length: axial l/EA, torsion l/gj, bending l/3EI on the diagonal and −l/6EI across,
  // plus the shear term s = 1/(l·gasy) = 1e-9 on all four y-plane entries.
  const frame::Matrix6 f = el.flexibility_with(f0);
  EXPECT_DOUBLE_EQ(f[0][0], l / ea);
  EXPECT_DOUBLE_EQ(f[1][1], l / gj);
  const double s = 1.0 / (l * gasy);
  EXPECT_NEAR(f[2][2], l / eiz / 3 + s, 1e-15 * f[2][2]);
  EXPECT_NEAR(f[2][3], -l / eiz / 6 + s, 1e-15 * f[2][2]);
  EXPECT_NEAR(f[3][2], f[2][3], 1e-15 * f[2][2]);
  EXPECT_NEAR(f[3][3], l / eiz / 3 + s, 1e-15 * f[2][2]);
  // With unit flexibility and no gasz the coupling is just −l/6 ≈ −0.4167.
  EXPECT_NEAR(f[4][5], -l / 6, 1e-15);  // no gasz: Euler–Bernoulli, unit section flexibility
}

// Bilinear law with a finite yield stress, so these deformations leave the elastic range.
TEST(FrameElement, EvalFixedPointsAndRefusals) {
  const auto fibers = rectangle(0.2, 0.4, 4, 8);
  const FiberFrameElement el =
      FiberFrameElement::create(GaussLobatto{5}, fibers, {ambient::Bilinear{kE, 3.55e8, std::nullopt}}, 3.0,
                                1.0e6, std::nullopt, std::nullopt);
  // Zero deformation returns zero forces without iterating, yet still reports one state per
  // station.
  const FrameEval zero = el.eval({}, nullptr, kOptions);
  EXPECT_EQ(zero.q, Vector6{});
  EXPECT_EQ(zero.iterations, 0u);
  ASSERT_EQ(zero.stations.size(), 5u);

  // Beyond first yield: several iterations; restarting from the answer takes none.
  const Vector6 v{1.5e-4, 5e-4, -1e-2, 5e-3, 7.5e-3, -2.5e-3};
  const FrameEval ev = el.eval(v, nullptr, kOptions);
  EXPECT_GT(ev.iterations, 1u);
  // Passing the converged result as prior restarts at its answer, so no iteration is taken and the
  // forces are bit-identical.
  const FrameEval again = el.eval(v, &ev, kOptions);
  EXPECT_EQ(again.iterations, 0u);
  EXPECT_EQ(again.q, ev.q);
  // Warm starts from a neighbouring state need fewer iterations than a cold start.
  const Vector6 v2{1.5e-4, 5e-4, -1.005e-2, 5e-3, 7.5e-3, -2.5e-3};
  // v2 differs only in the third component, by 0.5 %.
  EXPECT_LT(el.eval(v2, &ev, kOptions).iterations, el.eval(v2, nullptr, kOptions).iterations);

  // A prior from an element with other stations starts from its forces only.
  const FiberFrameElement three = FiberFrameElement::create(
      GaussLobatto{3}, fibers, {ambient::Bilinear{kE, 3.55e8, std::nullopt}}, 3.0, 1.0e6, std::nullopt, std::nullopt);
  // The three-station prior cannot supply station states for five stations; only its forces seed
  // the solve, and the result still matches the cold start to 1e-9 of |q[2]|.
  const FrameEval other = three.eval(v, nullptr, kOptions);
  const FrameEval from_other = el.eval(v, &other, kOptions);
  ASSERT_EQ(from_other.stations.size(), 5u);
  for (std::size_t j = 0; j < 6; ++j) EXPECT_NEAR(from_other.q[j], ev.q[j], 1e-9 * std::abs(ev.q[2]));

  // Copies kOptions, lets `change` edit the element group and returns a cold evaluation of v with
  // it; el is captured by reference, the options by value.
  const auto with = [&](auto change) {
    FrameSolveOptions o = kOptions;
    change(o.element);
    return [=, &el] { el.eval(v, nullptr, o); };
  };
  using Opt = engine::SectionSolveOptions;
  const std::string bad = "bad frame-element input: ";
  // Finiteness of the deformations is checked before the options; a cap of one iteration cannot
  // reach v, which needs more than one.
  expect_failures<FrameElemError>({
      {(bad + "basic deformations must be finite").c_str(), [&] { el.eval({0, kNaN}, nullptr, kOptions); }},
      {(bad + "max_iterations and max_backtracks must be >= 1").c_str(), with([](Opt& o) { o.max_iterations = 0; })},
      {(bad + "max_iterations and max_backtracks must be >= 1").c_str(), with([](Opt& o) { o.max_backtracks = 0; })},
      {(bad + "tol_rel must be finite and > 0").c_str(), with([](Opt& o) { o.tol_rel = 0.0; })},
      {(bad + "eps_ref must be finite and > 0").c_str(), with([](Opt& o) { o.eps_ref = kNaN; })},
      {"force-based element state determination did not converge after 1 iterations (basic deformation beyond "
       "the section capacity — collapse — or cap too small)",
       with([](Opt& o) { o.max_iterations = 1; })},
  });
}

// The stopping tests are relative to the deformations: an elastic element's forces scale with its
// deformations down to the smallest, in the same iterations, whether it starts cold or from the
// unloaded state (where forces within an absolute strain of the target were taken as converged).
TEST(FrameElement, ElasticForcesScaleWithTheDeformations) {
  const FiberFrameElement el = FiberFrameElement::create(GaussLobatto{5}, rectangle(0.2, 0.4, 4, 8), elastic_law(),
                                                         3.0, 1.0e6, std::nullopt, std::nullopt);
  const Vector6 v{1.5e-4, 5e-4, -1e-2, 5e-3, 7.5e-3, -2.5e-3};
  // The unloaded result serves as a prior below.
  const FrameEval unloaded = el.eval({}, nullptr, kOptions);
  const FrameEval full = el.eval(v, nullptr, kOptions);
  double q_max = 0.0;
  // The largest full-scale force sets one absolute tolerance for all components.
  for (double q : full.q) q_max = std::fmax(q_max, std::abs(q));
  // Scale factors reach 1e-300, near the bottom of the double range, so stopping tests with an
  // absolute floor would fail there.
  for (double s : {1e-3, 1e-9, 1e-100, 1e-300}) {
    Vector6 vs = v;
    for (double& x : vs) x *= s;
    for (const FrameEval* prior : {static_cast<const FrameEval*>(nullptr), &unloaded, &full}) {
      const FrameEval ev = el.eval(vs, prior, kOptions);
      for (std::size_t j = 0; j < 6; ++j) {
        EXPECT_NEAR(ev.q[j] / s, full.q[j], 1e-10 * q_max) << s << ", " << j;
      }
      // Starting from the full-scale answer is far from the scaled target, so its iteration count
      // is not compared.
      if (prior != &full) {
        EXPECT_EQ(ev.iterations, full.iterations) << s;
      }
    }
  }
  // No deformation: no force, from any start.
  const FrameEval zero = el.eval({}, &full, kOptions);
  EXPECT_EQ(zero.q, Vector6{});
  EXPECT_EQ(zero.iterations, 0u);
}

// A unit axial basic stiffness on l = 2 must place [[1, −1], [−1, 1]] on local DOFs 0 and 6 only,
// read row-major as kl[12·i + j].
TEST(FrameElement, LocalStiffnessOfAxialBasicStiffness) {
  frame::Matrix6 k{};
  k[0][0] = 1.0;
  const frame::Matrix12 kl = frame::local_stiffness_from_basic(k, 2.0);
  for (std::size_t i = 0; i < 12; ++i) {
    for (std::size_t j = 0; j < 12; ++j) {
      const bool axial = (i == 0 || i == 6) && (j == 0 || j == 6);
      EXPECT_EQ(kl[12 * i + j], axial ? (i == j ? 1.0 : -1.0) : 0.0) << i << ", " << j;
    }
  }
}

// Four times as far from a cold start, an end section yields through: the Newton steps on the forces
// overshoot its capacity surface, where a section's forces no longer fix its deformation (all but
// a few fibres on their plateau, the tangent singular). The element answers with that station on
// the surface, compatible with the deformations and in equilibrium at every station, in the same
// iterations in N m and N mm.
TEST(FrameElement, DeformationsPastTheCapacitySurfaceLeaveTheEndStationsOnIt) {
  const double fy = 3.55e8;
  const Vector6 v{6e-4, 2e-3, -4e-2, 2e-2, 3e-2, -1e-2};
  std::optional<FrameEval> in_metres;
  // mm = 1e3 re-runs in millimetres: lengths times mm, moduli and yield divided by mm², gj times
  // mm². Only the elongation v[0] scales; rotations have no unit.
  for (const double mm : {1.0, 1e3}) {
    SCOPED_TRACE(mm);
    std::vector<Fiber> fibers = rectangle(0.2 * mm, 0.4 * mm, 4, 8);
    const FiberFrameElement el = FiberFrameElement::create(GaussLobatto{5}, fibers,
                                                           {ambient::Bilinear{kE / (mm * mm), fy / (mm * mm), std::nullopt}},
                                                           3.0 * mm, 1.0e6 * mm * mm, std::nullopt, std::nullopt);
    Vector6 target = v;
    target[0] *= mm;
    const FrameEval ev = el.eval(target, nullptr, kOptions);
    EXPECT_LT(ev.iterations, kOptions.element.max_iterations);
    // Within the element's own tolerance: tol_rel of the largest rotation, times l for the elongation.
    for (std::size_t j = 0; j < 6; ++j) EXPECT_NEAR(ev.v[j], target[j], 1e-12 * 4e-2 * (j == 0 ? 3.0 * mm : 1.0)) << j;

    // A station counts as on the surface when fewer than 3 fibres remain below the yield strain
    // fy/kE = 1.775e-3; that ratio is the same in both unit systems.
    std::size_t on_surface = 0;
    for (std::size_t i = 0; i < ev.stations.size(); ++i) {
      const double xi = el.stations()[i].xi;
      const frame::StationState& st = ev.stations[i];
      // Equilibrium at the station: its forces are those the basic forces put there.
      const double mz = (xi - 1.0) * ev.q[2] + xi * ev.q[3], my = (xi - 1.0) * ev.q[4] + xi * ev.q[5];
      EXPECT_NEAR(st.s.n, ev.q[0], 1e-10 * fy * 0.08 * mm * mm) << i;
      EXPECT_NEAR(st.s.mz, -mz, 1e-10 * fy * 0.08 * 0.2 * mm * mm * mm) << i;
      EXPECT_NEAR(st.s.my, my, 1e-10 * fy * 0.08 * 0.4 * mm * mm * mm) << i;
      std::size_t elastic = 0;
      for (const Fiber& f : fibers) {
        const double strain = st.plane.eps0 + st.plane.theta_z * f.y + st.plane.theta_y * f.z;
        if (std::abs(strain) < fy / kE) ++elastic;
      }
      if (elastic < 3) ++on_surface;
    }
    EXPECT_GE(on_surface, 1u);
    // The basic stiffness is the one of this state: small changes of the deformations change the
    // forces by it.
    for (std::size_t j = 0; j < 6; ++j) {
      Vector6 nudged = target;
      const double h = 1e-7 * (j == 0 ? 4e-2 * 3.0 * mm : 4e-2);
      nudged[j] += h;
      const FrameEval near = el.eval(nudged, &ev, kOptions);
      double column = 0.0;
      for (std::size_t i = 0; i < 6; ++i) column = std::fmax(column, std::abs(ev.k[i][j]));
      for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR((near.q[i] - ev.q[i]) / h, ev.k[i][j], 1e-4 * column) << i << ", " << j;
    }

    // The metres run is kept; the millimetre run must take the same iterations, keep the axial
    // force (N in both) and scale each moment by mm (N·m to N·mm).
    if (!in_metres) {
      in_metres = ev;
      continue;
    }
    EXPECT_EQ(ev.iterations, in_metres->iterations);
    EXPECT_NEAR(ev.q[0], in_metres->q[0], 1e-9 * std::abs(in_metres->q[0]));
    for (std::size_t j = 1; j < 6; ++j) EXPECT_NEAR(ev.q[j] / mm, in_metres->q[j], 1e-9 * std::abs(in_metres->q[4])) << j;
  }
}

}  // namespace
