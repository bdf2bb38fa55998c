// RC girders heated from below: continuous and axially restrained spans, where the forces vary
// along the heated bars and bowing is held. The secant fixed point is the answer; the default
// alternation must reach it, and must say why when there is none.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "brq_fire/newton/fire_solve.hpp"
#include "fire_solve_fixtures.hpp"

namespace brq_fire::newton {
namespace {

using namespace brq_fire::testing;

constexpr double kSpan = 8.0, kWidth = 0.3, kDepth = 0.6, kLoad = 20e3;

// 0.3 x 0.6 m, depth along local z (global Z): bending under gravity is about local y.
const FiberMesh& girder_mesh() {
  static const FiberMesh mesh = [] {
    const std::vector<Point> rect{{-kWidth / 2, -kDepth / 2}, {kWidth / 2, -kDepth / 2}, {kWidth / 2, kDepth / 2},
                                  {-kWidth / 2, kDepth / 2}};
    return FiberMesh::build_section(rect, 0.05, 1e-9);
  }();
  return mesh;
}

// Hot soffit: `bottom_c` at the bottom face, falling linearly to 20 °C 0.2 m up.
double temperature_at(double z, double bottom_c) {
  const double above = z + kDepth / 2;
  return above >= 0.2 ? 20.0 : bottom_c + (20.0 - bottom_c) * above / 0.2;
}

struct Girder {
  int spans = 1;
  int bars_per_span = 2;
  bool axially_restrained = false;  // both ends held along the axis
  double bottom_c = 400.0;
  bool top_bars = true;  // three 20 mm bars near the top face as well as the bottom
};

brq_model::Model girder_model(const Girder& g) {
  brq_model::ModelBuilder b;
  const int n_bars = g.spans * g.bars_per_span;
  const double length = kSpan / g.bars_per_span;
  for (int i = 0; i <= n_bars; ++i) b.add_node(i * length, 0.0, 0.0);
  brq_model::Material m;
  m.e = 30e9;
  const brq_model::Id mat = b.add_material(m);
  brq_model::Props p;
  p.sx = kWidth * kDepth;
  p.iy = kWidth * kDepth * kDepth * kDepth / 12.0;
  p.iz = kDepth * kWidth * kWidth * kWidth / 12.0;
  p.ix = 0.229 * kDepth * kWidth * kWidth * kWidth;
  const brq_model::Id sec = b.add_section(brq_model::SectionConstant{p});
  for (int i = 0; i < n_bars; ++i) {
    brq_model::Bar bar;
    bar.n1 = i + 1;
    bar.n2 = i + 2;
    bar.section = sec;
    bar.material = mat;
    b.add_bar(bar);
  }
  for (int s = 0; s <= g.spans; ++s) {
    brq_model::Support support;
    support.node = s * g.bars_per_span + 1;
    const bool held = s == 0 || (g.axially_restrained && s == g.spans);
    support.blocked = {held, true, true, true, false, false};
    b.add_support(support);
  }
  b.add_load_case();
  for (int i = 0; i < n_bars; ++i) {
    b.model.load_cases.front().loads.emplace_back(
        brq_model::load::BarUniform{i + 1, brq_model::LoadFrame::Global, {0.0, 0.0, -kLoad}});
  }
  return b.model;
}

struct HeatedGirder {
  std::vector<double> temps;
  std::vector<RebarFiber> rebar;
  std::vector<FireBar> bars;
};

// Three 20 mm bars near the bottom (and the top) face, every bar of the girder heated alike.
HeatedGirder heat(const Girder& g) {
  HeatedGirder h;
  for (const Point& p : girder_mesh().germs) h.temps.push_back(temperature_at(p[1], g.bottom_c));
  for (double z : {-0.25, 0.25}) {
    if (z > 0.0 && !g.top_bars) continue;
    for (double y : {-0.1, 0.0, 0.1}) h.rebar.push_back({y, z, 3.14e-4, kRebarSteel, temperature_at(z, g.bottom_c)});
  }
  for (int i = 0; i < g.spans * g.bars_per_span; ++i) {
    h.bars.push_back({i + 1, girder_mesh(), kFireConcrete, h.temps, h.rebar});
  }
  return h;
}

FireSolution solve(const Girder& g, NewtonOptions options) {
  const HeatedGirder h = heat(g);
  return solve_fire(girder_model(g), h.bars, options);
}

NewtonOptions periode(std::uint64_t p) {
  NewtonOptions o;
  o.periode = p;
  return o;
}

// The default alternation lands on the answer of the pure secant iteration. Tangent steps on the
// continuous spans used to kill the sections over the inner support; on the restrained span they
// cycled with the secant steps until the cap.
TEST(FireGirder, DefaultAlternationReachesTheSecantAnswer) {
  struct Case {
    const char* what;
    Girder girder;
    std::uint64_t max_iterations;
  };
  const Case cases[] = {
      {"simply supported, 400", {1, 2, false, 400.0}, 10},
      {"two spans of four bars, 400", {2, 4, false, 400.0}, 60},
      {"two spans of four bars, 600", {2, 4, false, 600.0}, 60},
      {"axially restrained span, 400", {1, 2, true, 400.0}, 30},
      {"axially restrained span, 600", {1, 2, true, 600.0}, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FireSolution secant = solve(c.girder, periode(1));
    const FireSolution s = solve(c.girder, NewtonOptions{});
    std::printf("%s: %llu iterations (pure secant %llu)\n", c.what, static_cast<unsigned long long>(s.iterations),
                static_cast<unsigned long long>(secant.iterations));
    EXPECT_LE(s.iterations, c.max_iterations);
    ASSERT_EQ(s.bars.size(), secant.bars.size());
    // Converged answers agree to the force tolerance's order, far inside 1e-6 of the forces.
    const double n_scale = kLoad * kSpan, m_scale = kLoad * kSpan * kSpan / 8.0;
    for (std::size_t b = 0; b < s.bars.size(); ++b) {
      SCOPED_TRACE(b + 1);
      const auto f = s.case_result.bar_forces[b].forces_at(0.5);
      const auto f1 = secant.case_result.bar_forces[b].forces_at(0.5);
      EXPECT_NEAR(f[0], f1[0], 1e-6 * (std::abs(f1[0]) + n_scale));
      EXPECT_NEAR(f[4], f1[4], 1e-6 * (std::abs(f1[4]) + m_scale));
      EXPECT_NEAR(s.bars[b].n, secant.bars[b].n, 1e-6 * (std::abs(f1[0]) + n_scale));
      EXPECT_NEAR(s.bars[b].my, secant.bars[b].my, 1e-6 * (std::abs(f1[4]) + m_scale));
    }
  }
}

// Held at both ends over two spans with bottom bars only, the girder has no secant fixed point
// the iteration reaches (the pure secant iteration still runs after 3000 iterations): the refusal
// names the worst bar and test.
TEST(FireGirder, NoConvergenceSaysWhy) {
  const Girder held{2, 2, true, 400.0, false};
  for (std::uint64_t p : {1u, 5u}) {
    try {
      const FireSolution s = solve(held, periode(p));
      ADD_FAILURE() << "converged in " << s.iterations;
    } catch (const FireError& e) {
      const std::string text = e.what();
      std::printf("periode %llu: %s\n", static_cast<unsigned long long>(p), text.c_str());
      const std::regex expected(R"(fire Newton loop: no convergence in 200 iterations \(worst bar [1-4]: )"
                                R"((modulus|axial force|moment z|moment y) misfit \d\.\d{3}e-?\d+ times its )"
                                R"(tolerance\))");
      EXPECT_TRUE(std::regex_match(text, expected)) << text;
    }
  }
}

}  // namespace
}  // namespace brq_fire::newton
