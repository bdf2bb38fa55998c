// Capped Winkler springs and pseudo-plastic bar beds against their closed forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/nonlinear/plastic_soil.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "error_text.hpp"
#include "frame_fixtures.hpp"

namespace {

using namespace frame_fixtures;
using brq_analysis::AnalysisError;
using brq_analysis::BarSoilCap;
using brq_analysis::SoilSpring;
using brq_analysis::StaticResults;
constexpr double kInf = std::numeric_limits<double>::infinity();

std::string error_of(const std::function<void()>& run) { return test_support::error_text<AnalysisError>(run); }

double reaction_sum(const StaticResults& r, std::size_t component) {
  double s = 0.0;
  for (std::size_t k = component; k < r.cases[0].reactions.size(); k += 6) s += r.cases[0].reactions[k];
  return s;
}

// A unit axial bar (E·A/L = 1) from a fixed node 1 to node 2, which rests on a spring of stiffness
// k along its support-frame component `dof`; the frame is turned by `alpha`, the bar laid along
// the global direction of that component, and node 2 loaded by `f` along it.
struct SpringBar {
  ModelBuilder b;
  SpringBar(double k, double f, double alpha = 0.0, std::size_t dof = 0) {
    Material m;
    m.e = 1.0;
    b.add_material(m);
    b.add_section(SectionConstant{Props{.sx = 1.0, .ix = 1.0, .iy = 1.0, .iz = 1.0}});
    const double gx = std::cos(alpha) * (dof == 0) - std::sin(alpha) * (dof == 1);
    const double gy = std::sin(alpha) * (dof == 0) + std::cos(alpha) * (dof == 1);
    b.add_node(0.0, 0.0, 0.0);
    b.add_node(gx, gy, 0.0);
    Bar bar;
    bar.n1 = 1;
    bar.n2 = 2;
    bar.section = 1;
    bar.material = 1;
    b.add_bar(bar);
    b.add_support(Support{1, {true, true, true, true, true, true}, SupportRigid{}, std::nullopt});
    OptF6 stiffness{};
    stiffness[dof] = k;
    Flags6 blocked{true, true, true, true, true, true};
    blocked[dof] = false;
    b.add_support(Support{2, blocked, SupportElasticDiag{stiffness}, alpha == 0.0 ? OptF{} : OptF{alpha}});
    F6 load{};
    load[0] = f * gx;
    load[1] = f * gy;
    b.add_load_case().loads.push_back(load::NodalForce{2, load});
  }
  // Node 2's translation along the bar; the sum of the reactions along the bar.
  double along(const StaticResults& r) const { return project(r.cases[0].u_full, 1); }
  double spring_reaction(const StaticResults& r) const { return project(r.cases[0].reactions, 1); }
  double reaction_total(const StaticResults& r) const {
    return project(r.cases[0].reactions, 0) + project(r.cases[0].reactions, 1);
  }
  double project(const std::vector<double>& full, std::size_t node) const {
    const Vec3& d = b.model.nodes[1].pos;  // unit length
    return full[6 * node] * d.x + full[6 * node + 1] * d.y;
  }
};

TEST(PlasticSoilSprings, CappedSpringCarriesItsCapInAnyFrame) {
  // k = K = 1, F = 2 into the spring, f_hi = 0.5: u = (F − f_hi)/K, 34 passes.
  const struct {
    const char* name;
    double alpha;
    std::size_t dof;
  } frames[] = {{"global", 0.0, 0}, {"turned by pi/2", std::numbers::pi / 2, 0}, {"turned, dy", 0.3, 1}};
  for (const auto& f : frames) {
    SCOPED_TRACE(f.name);
    SpringBar m(1.0, -2.0, f.alpha, f.dof);
    const SoilSpring spring{2, static_cast<std::uint8_t>(f.dof), 0.0, 0.5};
    const StaticResults r = brq_analysis::solve_static_plastic_soil_capped(m.b.model, {&spring, 1}, std::nullopt);
    EXPECT_NEAR(m.along(r), -1.5, 1e-9);
    // The spring delivers f_hi, the fixed end the rest: the reactions balance F.
    EXPECT_NEAR(m.spring_reaction(r), 0.5, 1e-9);
    EXPECT_NEAR(m.reaction_total(r), 2.0, 1e-9);
    EXPECT_TRUE(r.cases[0].non_superposable);
  }
}

TEST(PlasticSoilSprings, PassCountFollowsTheStoppingRule) {
  // 1 + ceil(ln(1e-10·s/|c1|) / ln(k/(k + K))) with s = 1, c1 = 0.5, k/(k + K) = 1/2: 34.
  SpringBar m(1.0, -2.0);
  const SoilSpring spring{2, 0, 0.0, 0.5};
  EXPECT_EQ(error_of([&] { brq_analysis::solve_static_plastic_soil_capped(m.b.model, {&spring, 1}, 33); }),
            "nonlinear Winkler soil did not converge within 33 iterations");
  EXPECT_NO_THROW(brq_analysis::solve_static_plastic_soil_capped(m.b.model, {&spring, 1}, 34));
}

TEST(PlasticSoilSprings, NoTensionSpringLetsGoUnderUplift) {
  SpringBar m(1.0, 2.0);  // pulls node 2 off the spring
  const SoilSpring spring{2, 0, 0.0, kInf};
  const StaticResults r = brq_analysis::solve_static_plastic_soil_capped(m.b.model, {&spring, 1}, std::nullopt);
  EXPECT_NEAR(r.cases[0].reactions[6], 0.0, 1e-9);
  EXPECT_NEAR(r.cases[0].u_full[6], 2.0, 1e-9);  // the bar alone
  EXPECT_NEAR(reaction_sum(r, 0), -2.0, 1e-9);
}

TEST(PlasticSoilSprings, CompressedFoundationAndEmptyListsGiveTheLinearSolve) {
  SpringBar m(1.0, -2.0);
  const StaticResults linear = brq_analysis::solve_static(m.b.model);
  const SoilSpring wide{2, 0, -kInf, kInf};
  const StaticResults stays = brq_analysis::solve_static_plastic_soil_capped(m.b.model, {&wide, 1}, 1);
  EXPECT_EQ(stays.cases[0].u_full, linear.cases[0].u_full);
  EXPECT_EQ(stays.cases[0].reactions, linear.cases[0].reactions);
  const StaticResults none = brq_analysis::solve_static_plastic_soil_capped(m.b.model, {}, std::nullopt);
  EXPECT_EQ(none.cases, linear.cases);
  EXPECT_FALSE(none.cases[0].non_superposable);
  const StaticResults no_caps = brq_analysis::solve_static_plastic_soil_bars_capped(m.b.model, {}, std::nullopt);
  EXPECT_EQ(no_caps.cases, linear.cases);
}

TEST(PlasticSoilSprings, Refusals) {
  const std::string remedy =
      "rejected by design (docs/21 s.5.4 rule 5: nested nonlinear loops; a unified outer Newton is a later item)";
  const struct {
    const char* name;
    SoilSpring spring;
    std::optional<std::uint64_t> cap;
    bool cable;
    std::string message;
    AnalysisOption option = AnalysisOption::Spatiale;
  } cases[] = {
      {"cable", {2, 0, 0.0, 0.5}, {}, true,
       "model carries cable elements, which the plastic/no-tension Winkler soil driver cannot represent (an exact "
       "catenary is a geometric nonlinearity; cables are consumed only by solve_cable_static, E2). Lifted by: " +
           remedy},
      {"dof", {2, 6, 0.0, 0.5}, {}, false,
       "model error: unsupported feature: soil spring 0 (node 2): dof 6 must be a SPATIALE index in 0..6"},
      {"crossed bounds", {2, 0, 1.0, 0.5}, {}, false,
       "model error: unsupported feature: soil spring 0 (node 2): f_lo = 1 and f_hi = 0.5 admit no reaction (need "
       "f_lo <= f_hi, neither NaN)"},
      {"NaN bound", {2, 0, std::nan(""), 0.5}, {}, false,
       "model error: unsupported feature: soil spring 0 (node 2): f_lo = NaN and f_hi = 0.5 admit no reaction (need "
       "f_lo <= f_hi, neither NaN)"},
      {"cap 0", {2, 0, 0.0, 0.5}, 0, false, "nonlinear Winkler soil did not converge within 0 iterations"},
      {"cap 1", {2, 0, 0.0, 0.5}, 1, false, "nonlinear Winkler soil did not converge within 1 iterations"},
      // No elastic reaction, yet 0 is outside [f_lo, f_hi]: the first correction needs a load.
      {"missing node", {9, 0, 1.0, 2.0}, {}, false, "model error: load case 1 references missing node 9"},
      {"inactive component", {2, 2, 1.0, 2.0}, {}, false,
       "model error: unsupported feature: nodal force on node 2 (case 1) has a non-zero dz component (1), which is "
       "inactive under Plane",
       AnalysisOption::Plane},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SpringBar m(1.0, -2.0);
    if (c.cable) m.b.add_cable_element(CableElement{0, 1, 2, 1.0, 1.0, 0.0});
    m.b.model.option = c.option;
    EXPECT_EQ(error_of([&] { brq_analysis::solve_static_plastic_soil_capped(m.b.model, {&c.spring, 1}, c.cap); }),
              c.message);
  }
}

// Six bars along X on springs k in Z at every node (f_lo = 0, f_hi = `cap`), node 1 held in
// dx, dy, rx and rz: only the springs hold the beam in its bending plane.
struct SpringBed {
  Builder b;
  std::vector<SoilSpring> springs;
  SpringBed(double k, double cap, std::vector<Load> loads) {
    for (int i = 0; i <= 6; ++i) b.node(i * 1.0);
    for (Id n = 1; n <= 6; ++n) b.bar(n, n + 1);
    b.support(1, Flags6{true, true, false, true, false, true});
    for (Id n = 1; n <= 7; ++n) {
      b.spring(n, 2, k);
      springs.push_back(SoilSpring{n, 2, 0.0, cap});
    }
    b.load_case(std::move(loads));
  }
  StaticResults solve() const {
    return brq_analysis::solve_static_plastic_soil_capped(b.model, springs, std::nullopt);
  }
};

TEST(PlasticSoilSprings, LoadsThatNoSetCanCarryAreRefused) {
  const std::string lift =
      "nonlinear Winkler soil: no equilibrium in load case 1: the loads lift the structure off its springs (no set "
      "of springs in contact can carry them)";
  const std::string drive =
      "nonlinear Winkler soil: no equilibrium in load case 1: the loads drive the structure through the caps of its "
      "springs (no set of springs in contact can carry them)";
  const std::string both =
      "nonlinear Winkler soil: no equilibrium in load case 1: the loads lift the structure off some springs and "
      "drive it through the caps of others (no set of springs in contact can carry them)";
  const struct {
    const char* name;
    double cap;
    std::vector<Load> loads;
    std::string message;
  } cases[] = {
      {"net uplift", kInf, {nodal(3, 2, 1.0)}, lift},
      {"resultant beyond an end", kInf, {nodal(7, 2, -1.0), nodal(4, 2, 0.6)}, lift},
      {"more than the caps hold", 0.3, {nodal(4, 2, -3.0)}, drive},
      // A couple at the middle: the caps on one side and no tension on the other hold 0.3·(1 + 2 + 3).
      // Springs without tension hold no couple: turning about an end lifts every other spring.
      {"a couple", 0.3, {nodal(4, 4, 2.0)}, lift},
      // 1.2 at the end node is within the caps' 2.1 and on the bed, but turning about the next node
      // lifts the springs behind and presses the end one through its cap of 0.3.
      {"a load on the end spring beyond its cap", 0.3, {nodal(7, 2, -1.2)}, both},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SpringBed bed(1e6, c.cap, c.loads);
    EXPECT_EQ(error_of([&] { bed.solve(); }), c.message);
  }
}

TEST(PlasticSoilSprings, AnUpliftThatAFullElasticSupportHoldsIsCarried) {
  // Node 3 also rests on a full 6×6 elastic support, which pulls as well as it pushes: the lift
  // at node 3 is no motion that the springs alone hold.
  SpringBed bed(1e6, kInf, {nodal(3, 2, 0.5)});
  SupportElasticFull full;
  full.packed[11] = 1e6;  // (dz, dz): column-packed lower triangle, column 2 starts at entry 11
  bed.b.add_support(Support{3, Flags6{}, full, std::nullopt});
  const StaticResults r = bed.solve();
  EXPECT_NEAR(reaction_sum(r, 2), -0.5, 1e-9 * 0.5);
}

TEST(PlasticSoilSprings, CapsThatCarryTheLoadTogetherSettle) {
  // k·L³/EI = 50, 1.0 down at the middle on caps of 0.3: the three middle springs reach their cap,
  // their neighbours carry the rest, the end ones lift. Sets on the way leave a mechanism.
  const SpringBed bed(1e6, 0.3, {nodal(4, 2, -1.0)});
  const StaticResults r = bed.solve();
  const double expected[7] = {0.0, 0.05, 0.3, 0.3, 0.3, 0.05, 0.0};
  const double load = 1.0;  // what the reactions carry
  for (std::size_t n = 0; n < 7; ++n) {
    SCOPED_TRACE(n);
    const double reaction = r.cases[0].reactions[6 * n + 2];
    EXPECT_NEAR(reaction, expected[n], 1e-9 * load);
    // The spring law on the displacement: clamp(-k·w, 0, cap).
    EXPECT_NEAR(reaction, std::clamp(-1e6 * r.cases[0].u_full[6 * n + 2], 0.0, 0.3), 1e-9 * load);
  }
}

// A bar of length L on a vertical bed k; its ends rest on vertical springs k_s with every other
// component held, and it carries a uniform vertical load qz (negative: downward).
Builder bed_bar(double length, double k, double k_s, double qz) {
  Builder b;
  b.node(0.0);
  b.node(length);
  b.bar(1, 2).soil = SoilProps{0.0, 0.0, k, 0.0};
  for (Id n : {1, 2}) {
    OptF6 stiffness{};
    stiffness[2] = k_s;
    b.add_support(Support{n, {true, true, false, true, true, true}, SupportElasticDiag{stiffness}, std::nullopt});
  }
  b.load_case({uniform(1, qz)});
  return b;
}

TEST(PlasticSoilBars, MeanPressureCapMatchesTheClosedForms) {
  constexpr double L = 2.0, k = 1000.0, ks = 500.0, q = 10.0;
  const struct {
    const char* name;
    double qz, p_lim;
    bool pos, neg;
    double v;  // settlement of both ends
  } cases[] = {
      {"elastic", -q, 100.0, true, true, -q * L / (k * L + 2 * ks)},
      {"capped", -q, 4.0, true, true, -(q - 4.0) * L / (2 * ks)},
      {"pos only, uplift", q, 4.0, true, false, q * L / (2 * ks)},
      {"neg only, bearing", -q, 4.0, false, true, -q * L / (2 * ks)},
      {"both, uplift capped", q, 4.0, true, true, (q - 4.0) * L / (2 * ks)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Builder b = bed_bar(L, k, ks, c.qz);
    const BarSoilCap cap{1, c.p_lim, brq_analysis::SoilAxis::Fz, c.pos, c.neg};
    const StaticResults r = brq_analysis::solve_static_plastic_soil_bars_capped(b.model, {&cap, 1}, std::nullopt);
    // Within the stopping rule's relative change of 1e-10.
    EXPECT_NEAR(r.cases[0].u_full[2], c.v, 1e-9 * std::abs(c.v));
    EXPECT_NEAR(r.cases[0].u_full[8], c.v, 1e-9 * std::abs(c.v));
    EXPECT_NEAR(reaction_sum(r, 2), -c.qz * L, 1e-8);
    EXPECT_TRUE(r.cases[0].non_superposable);
  }
}

TEST(PlasticSoilBars, Refusals) {
  using brq_analysis::SoilAxis;
  const std::string pre = "model error: unsupported feature: ";
  const struct {
    const char* name;
    std::vector<BarSoilCap> caps;
    std::function<void(Builder&)> change;
    std::string message;
    std::optional<std::uint64_t> cap = std::nullopt;
  } cases[] = {
      {"p_lim", {{1, 0.0, SoilAxis::Fz, true, true}}, {},
       pre + "bar soil cap 0 (bar 1): p_lim = 0 must be finite and > 0"},
      {"p_lim NaN", {{1, std::nan(""), SoilAxis::Fz, true, true}}, {},
       pre + "bar soil cap 0 (bar 1): p_lim = NaN must be finite and > 0"},
      {"pos/neg", {{1, 1.0, SoilAxis::Fz, false, false}}, {},
       pre + "bar soil cap 0 (bar 1): at least one of POS/NEG must admit the reaction"},
      {"Mx", {{1, 1.0, SoilAxis::Mx, true, true}}, {},
       pre + "bar soil cap 0 (bar 1): torsional (Mx) distributed-soil caps are not in the v1 surface (no distributed "
             "twisting-moment load class)"},
      {"duplicate", {{1, 1.0, SoilAxis::Fz, true, true}, {1, 2.0, SoilAxis::Fz, true, false}}, {},
       pre + "bar soil cap 1: duplicate cap on bar 1 axis Fz (no silent overwrite)"},
      {"missing bar", {{7, 1.0, SoilAxis::Fz, true, true}}, {}, pre + "bar soil cap 0: bar 7 does not exist"},
      {"zones", {{1, 1.0, SoilAxis::Fz, true, true}},
       [](Builder& b) { b.model.bars[0].soil_zones.push_back(SoilZone{SoilProps{0, 0, 1, 0}, 2.0}); },
       pre + "bar soil cap 0 (bar 1): per-zone soil is not supported with a plastic cap (the legacy solver allows one "
             "soil layer per plastic bar; discretize into bars)"},
      {"no bed on axis", {{1, 1.0, SoilAxis::Fy, true, true}}, {},
       pre + "bar soil cap 0 (bar 1): no elastic Winkler bed on axis Fy (modulus 0) to cap"},
      {"checked before the cases", {{1, 1.0, SoilAxis::Fy, true, true}},
       [](Builder& b) { b.model.load_cases.clear(); },
       pre + "bar soil cap 0 (bar 1): no elastic Winkler bed on axis Fy (modulus 0) to cap"},
      {"cap 0", {{1, 4.0, SoilAxis::Fz, true, true}}, {}, "distributed plastic soil did not converge within 0 iterations",
       0},
      {"cable", {{1, 0.0, SoilAxis::Fz, true, true}},
       [](Builder& b) { b.add_cable_element(CableElement{0, 1, 2, 1.0, 1.0, 0.0}); },
       "model carries cable elements, which the distributed pseudo-plastic soil driver cannot represent (an exact "
       "catenary is a geometric nonlinearity; cables are consumed only by solve_cable_static, E2). Lifted by: "
       "rejected by design (docs/21 s.5.4 rule 5: nested nonlinear loops; a unified outer Newton is a later item)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Builder b = bed_bar(2.0, 1000.0, 500.0, -10.0);
    if (c.change) c.change(b);
    EXPECT_EQ(error_of([&] { brq_analysis::solve_static_plastic_soil_bars_capped(b.model, c.caps, c.cap); }), c.message);
  }
}

}  // namespace
