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
  b.model.load_cases[0].loads.push_back(nodal(2, 2, -30.0));
  return b;
}

TEST(DeckCamber, SimplySupportedBeamTakesTheMidSpanDeflection) {
  const Builder b = loaded_beam();
  const std::vector<CamberTarget> targets{{3, 0.0}};
  const auto s = solve_deck_camber(b.model, targets, CamberOptions{});
  const double delta = 5.0 * -kQ * std::pow(kLength, 4) / (384.0 * kE * kIy);
  EXPECT_NEAR(s.camber[0], delta, 1e-3 * delta);
  EXPECT_LE(s.iterations, 4u);
  EXPECT_EQ(s.deviation_trace.size(), s.iterations + 1);
  EXPECT_LE(std::fabs(s.deviations[0]), 1e-9 * s.span_scale);
  EXPECT_EQ(s.span_scale, kLength);
  EXPECT_EQ(camber_state_name(s.state), "linear");
  const auto& state = std::get<brq_analysis::StaticResults>(s.state);
  EXPECT_FALSE(state.cases.at(0).non_superposable);
}

TEST(DeckCamber, TargetAlreadyOnItsProfileConvergesAtPassZero) {
  const Builder b = loaded_beam();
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
  EXPECT_TRUE(state.results.cases.at(0).non_superposable);
  EXPECT_GT(s.camber[0], 0.0);
  EXPECT_LE(std::fabs(s.deviations[0]), 1e-9 * s.span_scale);
}

TEST(DeckCamber, TinyModelTakesUnitScale) {
  Builder b = simple_beam(2, 0.5);
  b.load_case({uniform(1, -1.0), uniform(2, -1.0)});
  const std::vector<CamberTarget> targets{{2, 0.0}};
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
         o.max_iterations = 1;
         t[0].z = 1.0;
       },
       "camber fixed point: no convergence after 1 passes (max deviation "},
      {"inner options", [](Builder&, T& t, CamberOptions& o) {
         o.inner.max_iterations = 0;
         t[0].node = 2;
       },
       "dead-load equilibrium failed at camber pass 0 (camber on an unconverged initial state is "
       "rejected): bad cable-static options: max_iterations must be >= 1",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Builder b = c.cables ? soft_stayed_cantilever() : loaded_beam();
    std::vector<CamberTarget> targets{{3, 0.0}};
    CamberOptions o;
    c.change(b, targets, o);
    try {
      solve_deck_camber(b.model, targets, o);
      ADD_FAILURE() << "no error";
    } catch (const SuspensionError& e) {
      const std::string text = e.what();
      if (c.message.ends_with(" ")) {
        EXPECT_EQ(text.rfind(c.message, 0), 0u) << text;
      } else {
        EXPECT_EQ(text, c.message);
      }
    }
  }
}

}  // namespace
