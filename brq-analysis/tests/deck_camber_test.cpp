/*
 * Tests the deck camber solver, which finds fabrication cambers at chosen nodes so that the
 * dead-load deflected level of each node meets its target. Three fixtures feed it: a uniformly
 * loaded simply supported beam, whose passes are linear statics; a soft stayed cantilever; and a
 * beam hung from a stay, whose passes are cable statics. Results are checked against a closed form
 * or against an independent Newton-by-differences reference, and the tests also cover pass counts,
 * the returned state variant and exact refusal messages.
 */
#include "brq_analysis/suspension/deck_camber.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "brq_analysis/static/static_pipeline.hpp"
#include "cable_fixtures.hpp"

namespace {

using namespace cable_fixtures;
using brq_analysis::suspension::camber_state_name;
using brq_analysis::suspension::CamberOptions;
using brq_analysis::suspension::CamberTarget;
using brq_analysis::suspension::solve_deck_camber;
using brq_analysis::suspension::SuspensionError;

constexpr double kLength = 8.0;
// Negative means downward, so the closed-form deflection below uses −kQ as the load magnitude.
constexpr double kQ = -2.0;

Builder loaded_beam() {
  Builder b = simple_beam(4, kLength);
  std::vector<Load> loads;
  for (Id bar = 1; bar <= 4; ++bar) loads.push_back(uniform(bar, kQ));
  b.load_case(std::move(loads));
  return b;
}

// The stayed cantilever with a soft stay under a tip load: the bar governs, so the plain fixed
// point converges.
Builder soft_stayed_cantilever() {
  Builder b = stayed_cantilever(50.0, 0.01, 1e-3);
  // Appends a nodal load of −30 on node 2 to the load case the fixture built.
  b.model.load_cases[0].loads.push_back(nodal(2, 2, -30.0));
  return b;
}

// Two 20 m bars (E 3e7, A 5, I 0.5) pinned at x = 0, on a roller at x = 40, under q = 100 down;
// the mid node 2 hangs from a stay (L0 28.2, w 0.5) to the fixed node 4 at (0, 0, 20).
ModelBuilder stayed_beam(double stay_ea) {
  ModelBuilder b;
  Material steel;
  steel.e = 3e7;
  b.add_material(steel);
  b.add_section(SectionConstant{Props{.sx = 5.0, .ix = 0.5, .iy = 0.5, .iz = 0.5}});
  for (const double x : {0.0, 20.0, 40.0}) b.add_node(x, 0.0, 0.0);
  b.add_node(0.0, 0.0, 20.0);
  chain_bars(b, 1, 3);
  b.add_support(Support{1, kPinned, SupportRigid{}, std::nullopt});
  b.add_support(Support{3, kRoller, SupportRigid{}, std::nullopt});
  b.add_support(Support{4, kFixed, SupportRigid{}, std::nullopt});
  // The chord from node 4 at (0, 0, 20) to node 2 at (20, 0, 0) is √800 ≈ 28.28, so an unstretched
  // length of 28.2 leaves the stay taut before any camber.
  b.add_cable_element(CableElement{0, 4, 2, 28.2, stay_ea, 0.5});
  b.add_load_case().loads = {uniform(1, -100.0), uniform(2, -100.0)};
  return b;
}

// Both the solver and the reference below get the same inner cable-static settings, so their
// cambers can be compared to 1e-6.
CamberOptions python_defaults() {
  CamberOptions o;
  o.inner = {brq_cable::CatenaryOptions{100, 1e-12, 200, 1e-13}, 60, 1e-10, 1, 40};
  return o;
}

// The camber that levels the node at `node` (a position, at z = 0), by Newton with difference
// slopes on re-built geometries: d(c) = c + dz(c).
double camber_by_differences(const Model& model, std::size_t node, const CamberOptions& o) {
  // Takes a copy of the model, raises the node at position `node` by c and runs cable statics. It
  // returns c plus the vertical displacement, which is the node's final level above z = 0.
  const auto deviation = [&](double c) {
    Model cambered = model;
    cambered.nodes[node].pos.z += c;
    // `node` is a position, not an Id: 6·node + 2 is its vertical DOF, so position 1 is node 2.
    return c + brq_analysis::cable_static::solve_cable_static_impl(cambered, o.inner).results.cases[0].u_full[6 * node + 2];
  };
  // Secant Newton with a forward step h = 1e-5 takes two full solves per step and stops once |d| <
  // 1e-11 or after 20 steps.
  double c = 0.0;
  for (int step = 0; step < 20; ++step) {
    const double d = deviation(c);
    if (std::fabs(d) < 1e-11) break;
    const double h = 1e-5;
    c -= d * h / (deviation(c + h) - d);
  }
  return c;
}

// The stay takes part of every camber back (J = ∂d/∂c from 0.39 at EA 1e6 down to 0.10 at 4e6):
// c ← c − d would contract by 1 − J per pass (26 passes at 1e6, none converged within 30 above).
TEST(DeckCamber, StayedBeamConvergesLikeNewtonByDifferences) {
  const CamberOptions o = python_defaults();
  for (const double ea : {1e6, 2e6, 3e6, 4e6}) {
    SCOPED_TRACE(ea);
    const Model model = stayed_beam(ea).model;
    const std::vector<CamberTarget> targets{{2, 0.0}};
    const auto s = solve_deck_camber(model, targets, o);
    EXPECT_LE(s.iterations, 5u);
    // The deviation is judged against the model's span scale, not as an absolute length.
    EXPECT_LE(std::fabs(s.deviations[0]), 1e-9 * s.span_scale);
    EXPECT_NEAR(s.camber[0], camber_by_differences(model, 1, o), 1e-6);
  }
}

TEST(DeckCamber, RefusesATargetWhoseLevelACableFixes) {
  // A node hung between two cables and no bar: its camber only re-shapes the cables, which bring
  // it back to the same level. Beside the stayed beam's mid node, it is the one named.
  ModelBuilder b = stayed_beam(1e6);
  // Nodes 5 and 6 are fixed anchors 10 apart, and node 7 sits midway with only its rotations held.
  // Each cable spans 5 with an unstretched length of 4.9, so both pull taut, and no bar touches
  // node 7.
  b.add_node(-5.0, 10.0, 0.0);
  b.add_node(5.0, 10.0, 0.0);
  b.add_node(0.0, 10.0, 0.0);
  b.add_support(Support{5, kFixed, SupportRigid{}, std::nullopt});
  b.add_support(Support{6, kFixed, SupportRigid{}, std::nullopt});
  b.add_support(Support{7, kRotationsHeld, SupportRigid{}, std::nullopt});
  b.add_cable_element(CableElement{0, 5, 7, 4.9, 1e4, 0.0});
  b.add_cable_element(CableElement{0, 7, 6, 4.9, 1e4, 0.0});
  b.model.load_cases[0].loads.push_back(nodal(7, 2, -10.0));
  const std::string prefix = "camber target on node 7: a cable fixes its level (camber sensitivity ";
  // The refusal must name node 7 whether it is the only target or is listed after the stayed
  // beam's node 2.
  for (const std::vector<CamberTarget>& targets :
       {std::vector<CamberTarget>{{7, 0.0}}, std::vector<CamberTarget>{{2, 0.0}, {7, 0.0}}}) {
    SCOPED_TRACE(targets.size());
    try {
      solve_deck_camber(b.model, targets, python_defaults());
      ADD_FAILURE() << "no error";
    } catch (const SuspensionError& e) {
      const std::string text = e.what();
      EXPECT_EQ(text.rfind(prefix, 0), 0u) << text;
      EXPECT_TRUE(text.ends_with("); change the cable lengths instead")) << text;
      EXPECT_LT(std::get<SuspensionError::CamberLocked>(e.payload()).sensitivity, 1e-10);
    }
  }
}

TEST(DeckCamber, SimplySupportedBeamTakesTheMidSpanDeflection) {
  const Builder b = loaded_beam();
  const std::vector<CamberTarget> targets{{3, 0.0}};
  const auto s = solve_deck_camber(b.model, targets, CamberOptions{});
  // 5qL⁴/(384EI) is the mid-span deflection of a simply supported beam under a uniform load q.
  const double delta = 5.0 * -kQ * std::pow(kLength, 4) / (384.0 * kE * kIy);
  EXPECT_NEAR(s.camber[0], delta, 1e-3 * delta);
  EXPECT_EQ(s.iterations, 2u);  // c ← c − d: the frame-only update is unchanged
  // The trace holds the deviation before the first pass and one entry after each pass.
  EXPECT_EQ(s.deviation_trace.size(), s.iterations + 1);
  EXPECT_LE(std::fabs(s.deviations[0]), 1e-9 * s.span_scale);
  EXPECT_EQ(s.span_scale, kLength);
  EXPECT_EQ(camber_state_name(s.state), "linear");
  const auto& state = std::get<brq_analysis::StaticResults>(s.state);
  EXPECT_FALSE(state.cases.at(0).non_superposable);
}

TEST(DeckCamber, TargetAlreadyOnItsProfileConvergesAtPassZero) {
  const Builder b = loaded_beam();
  // The plain static sag of node 3, read at position 2, is the level it already reaches with zero
  // camber.
  const double sag = brq_analysis::solve_static(b.model).cases.at(0).u_full[2 * 6 + 2];
  const std::vector<CamberTarget> targets{{3, sag}};
  const auto s = solve_deck_camber(b.model, targets, CamberOptions{});
  EXPECT_EQ(s.iterations, 0u);
  EXPECT_EQ(s.camber, std::vector<double>{0.0});
  EXPECT_EQ(s.deviation_trace.size(), 1u);
}

TEST(DeckCamber, CableModelPassesAreCableStatics) {
  const Builder b = soft_stayed_cantilever();
  const std::vector<CamberTarget> targets{{2, 0.0}};
  const auto s = solve_deck_camber(b.model, targets, CamberOptions{});
  EXPECT_EQ(camber_state_name(s.state), "cable");
  const auto& state = std::get<brq_analysis::cable_static::CableStaticResults>(s.state);
  // Cable passes are flagged non-superposable, while the linear beam state above is not.
  EXPECT_TRUE(state.results.cases.at(0).non_superposable);
  EXPECT_GT(s.camber[0], 0.0);
  EXPECT_LE(std::fabs(s.deviations[0]), 1e-9 * s.span_scale);
}

TEST(DeckCamber, TinyModelTakesUnitScale) {
  Builder b = simple_beam(2, 0.5);
  b.load_case({uniform(1, -1.0), uniform(2, -1.0)});
  const std::vector<CamberTarget> targets{{2, 0.0}};
  // A span of 0.5 reports a scale of 1.0, whereas the 8 m beam reported 8.
  EXPECT_EQ(solve_deck_camber(b.model, targets, CamberOptions{}).span_scale, 1.0);
}

TEST(DeckCamber, Refusals) {
  struct Case {
    const char* name;
    std::function<void(Builder&, std::vector<CamberTarget>&, CamberOptions&)> change;
    std::string message;
    bool cables = false;
  };
  using T = std::vector<CamberTarget>;
  // Each case alters the beam, the targets or the options before one call. Messages ending in a
  // space are prefixes, because numbers follow them in the error text; all other messages must
  // match exactly.
  const std::vector<Case> cases{
      {"max_iterations", [](Builder&, T&, CamberOptions& o) { o.max_iterations = 0; },
       "bad suspension options: max_iterations must be >= 1"},
      {"tolerance", [](Builder&, T&, CamberOptions& o) { o.tol_dev_rel = INFINITY; },
       "bad suspension options: tol_dev_rel must be finite and > 0"},
      {"no targets", [](Builder&, T& t, CamberOptions&) { t.clear(); },
       "camber needs at least one (node, target) pair"},
      {"duplicate", [](Builder&, T& t, CamberOptions&) { t = {{3, 0.0}, {2, 0.0}, {3, 1.0}}; },
       "duplicate camber node at target index 2"},
      {"target NaN", [](Builder&, T& t, CamberOptions&) { t[0].z = NAN; },
       "bad suspension options: target value must be finite"},
      {"two cases", [](Builder& b, T&, CamberOptions&) { b.load_case(); },
       "camber is defined for exactly one combined dead-load case (got 2)"},
      {"missing", [](Builder&, T& t, CamberOptions&) { t[0].node = 42; },
       "camber target references missing node 42"},
      {"blocked", [](Builder&, T& t, CamberOptions&) { t[0].node = 1; },
       "camber target on node 1: its vertical translation is blocked by a support, so the profile "
       "there cannot respond to fabrication camber (zero sensitivity row — the target is out of reach)"},
      {"one pass", [](Builder&, T& t, CamberOptions& o) {
         // A target 1.0 above the profile cannot be reached by one pass.
         o.max_iterations = 1;
         t[0].z = 1.0;
       },
       "camber fixed point: no convergence after 1 passes (max deviation "},
      {"inner options", [](Builder&, T& t, CamberOptions& o) {
         // Runs on the cable fixture so that the bad inner options fail in cable statics at pass
         // 0. Node 2 is retargeted, since that is the node the cable-fixture tests above aim at.
         o.inner.max_iterations = 0;
         t[0].node = 2;
       },
       "dead-load equilibrium failed at camber pass 0 (camber on an unconverged initial state is "
       "rejected): bad cable-static options: max_iterations must be >= 1",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from target node 3 at level 0, which its change may then rewrite.
    Builder b = c.cables ? soft_stayed_cantilever() : loaded_beam();
    std::vector<CamberTarget> targets{{3, 0.0}};
    CamberOptions o;
    c.change(b, targets, o);
    try {
      solve_deck_camber(b.model, targets, o);
      ADD_FAILURE() << "no error";
    } catch (const SuspensionError& e) {
      const std::string text = e.what();
      // A prefix match leaves the trailing numbers of the message unchecked.
      if (c.message.ends_with(" ")) {
        EXPECT_EQ(text.rfind(c.message, 0), 0u) << text;
      } else {
        EXPECT_EQ(text, c.message);
      }
    }
  }
}

}  // namespace
