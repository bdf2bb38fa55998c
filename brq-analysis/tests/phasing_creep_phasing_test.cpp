// Held-load creep: a statically determinate beam creeps to (1 + r·φ) times its elastic
// deflection with unchanged forces; scoped laws, generated dates and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/phasing/creep_phasing.hpp"
#include "brq_testing/thread_count.hpp"
#include "frame_fixtures.hpp"

namespace {

using namespace frame_fixtures;
using brq_analysis::AnalysisError;
namespace ph = brq_analysis::phasing;

// Two bars 0 → L/2 → L, pinned and on a roller at the ends, a uniform load on both along global
// `axis` (1: Y, bending about local z; 2: Z, bending about local y).
Model held_beam(std::size_t axis = 2) {
  // Taking out the middle support leaves a pin and a roller, a statically determinate beam. Creep
  // therefore cannot redistribute forces, which the first test relies on when it expects unchanged
  // bar forces.
  Builder b = continuous_beam(2, 5.0);
  b.model.supports.erase(b.model.supports.begin() + 1);  // no support at mid-span
  // Only component axis of the load vector is set, to −2: index 1 loads along Y, index 2 along Z.
  F3 q{};
  q[axis] = -2.0;
  b.load_case({load::BarUniform{1, LoadFrame::Global, q}, load::BarUniform{2, LoadFrame::Global, q}});
  return b.model;
}

// Only the strength is set. The material field keeps its default, which the model's bars share
// unless a test overrides it, as the "another material" test does with 99.
brq_model::creep::TimeDependentConcrete concrete() {
  brq_model::creep::TimeDependentConcrete law;
  law.fck = 35.0;
  return law;
}

// Any AnalysisError becomes its message and a normal return becomes "no error"; other exception
// types are not caught and fail the test.
std::string error_of(const std::function<void()>& run) {
  try {
    run();
  } catch (const AnalysisError& e) {
    return e.what();
  }
  return "no error";
}

// The deflection read is entry 6 + axis of u_full, so entry 8 for axis 2. Each date t must give
// elastic × (1 + r·φ(t, 28)) and the first bar's twelve local end forces unchanged.
TEST(CreepPhasing, DeterminateBeamCreepsToOnePlusPhiTimesElastic) {
  for (const std::size_t axis : {std::size_t{1}, std::size_t{2}}) {
  SCOPED_TRACE(axis);
  const Model model = held_beam(axis);
  const std::size_t mid = 6 + axis;
  const auto law = concrete();
  const double t0 = 28.0;
  // One date list starts at t0 and one after it. The check at the end of the loop depends on that:
  // only a first date equal to t0 reproduces the elastic deflection exactly.
  for (const std::vector<double>& dates : {std::vector<double>{28.0, 100.0, 1000.0, 10000.0},
                                           std::vector<double>{35.0, 36.0, 200.0, 210.0, 5000.0}}) {
    const auto out = ph::solve_creep_phasing(model, law, dates, 0, t0);
    ASSERT_EQ(out.states.size(), dates.size());
    const double elastic = out.elastic.u_full[mid];
    EXPECT_LT(elastic, 0.0);
    for (std::size_t i = 0; i < dates.size(); ++i) {
      const double expected = elastic * (1.0 + law.creep_strain_ratio() * law.creep_coefficient(dates[i], t0));
      EXPECT_NEAR(out.states[i].u_full[mid], expected, 1e-12 * std::abs(expected)) << dates[i];
      for (std::size_t k = 0; k < 12; ++k)
        EXPECT_NEAR(out.states[i].bar_forces[0].f_local[k], out.elastic.bar_forces[0].f_local[k], 1e-9);
      EXPECT_TRUE(out.states[i].non_superposable);
    }
    // Exact equality: at t = t0 the creep term must vanish completely, and any later first date
    // must move the deflection.
    EXPECT_EQ(out.states[0].u_full[mid] == elastic, dates[0] == t0);
  }
  }
}

// The law names a material no bar uses, so no bar creeps and every state must equal the elastic
// one exactly, displacements and forces alike.
TEST(CreepPhasing, LawOfAnotherMaterialLeavesTheElasticState) {
  const Model model = held_beam();
  auto law = concrete();
  law.material = 99;
  const auto out = ph::solve_creep_phasing(model, law, {100.0, 1000.0}, 0, 28.0);
  for (const auto& s : out.states) {
    EXPECT_EQ(s.u_full, out.elastic.u_full);
    EXPECT_EQ(s.bar_forces, out.elastic.bar_forces);
  }
}

// With the end date equal to t0 there is nothing to generate, so no states. From 28 to 48 with
// seed 1 the Construction scheme gives three dates ending on 48. The Aging run to 3000 must give
// identical states whatever the thread count.
TEST(CreepPhasing, GeneratedDates) {
  const Model model = held_beam();
  const auto law = concrete();
  EXPECT_TRUE(ph::solve_creep_phasing_auto(model, law, ph::DateScheme::Construction, 0, 28.0, 28.0, 1.0).states.empty());
  const auto twenty = ph::solve_creep_phasing_auto(model, law, ph::DateScheme::Construction, 0, 28.0, 48.0, 1.0);
  EXPECT_EQ(twenty.dates.size(), 3u);
  EXPECT_EQ(twenty.states.size(), 3u);
  EXPECT_EQ(twenty.dates.back(), 48.0);
  EXPECT_TRUE(brq_testing::same_on_any_thread_count([&] {
    return ph::solve_creep_phasing_auto(model, law, ph::DateScheme::Aging, 0, 28.0, 3000.0, 1.0).states;
  }));
}

// The messages are checked in order of precedence. The load case is checked before the dates, so
// case 1 wins over a NaN date. t0 is checked even with no dates, and a date may equal its
// predecessor (100, 100) but not fall below it (90).
TEST(CreepPhasing, RefusalsInTheirOrder) {
  const Model model = held_beam();
  const auto law = concrete();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::string backward =
      "phasage timeline date {} goes backward from the current clock {} (creep/shrinkage dates must be non-decreasing)";
  // Replaces the first {} with a and the second with b, so "date {} … clock {}" with "20" and "28"
  // becomes "date 20 … clock 28".
  const auto fill = [](const std::string& text, const char* a, const char* b) {
    const std::size_t first = text.find("{}");
    const std::size_t second = text.find("{}", first + 2);
    return text.substr(0, first) + a + text.substr(first + 2, second - first - 2) + b + text.substr(second + 2);
  };
  struct Case {
    const char* what;
    std::function<void()> run;
    std::string expected;
  };
  const std::vector<Case> cases{
      {"case position out of range before the dates",
       [&] { ph::solve_creep_phasing(model, law, {nan}, 1, 28.0); },
       "assembly error: unsupported: phasing: load case 1 out of range"},
      {"non-finite t0", [&] { ph::solve_creep_phasing(model, law, {}, 0, nan); },
       "assembly error: unsupported: phasing date NaN is not a finite number of days — creep and shrinkage cannot be evaluated there"},
      {"non-finite date", [&] { ph::solve_creep_phasing(model, law, {100.0, std::numeric_limits<double>::infinity()}, 0, 28.0); },
       "assembly error: unsupported: phasing date inf is not a finite number of days — creep and shrinkage cannot be evaluated there"},
      {"first date before t0", [&] { ph::solve_creep_phasing(model, law, {20.0}, 0, 28.0); }, fill(backward, "20", "28")},
      {"date before its predecessor", [&] { ph::solve_creep_phasing(model, law, {100.0, 100.0, 90.0}, 0, 28.0); },
       fill(backward, "90", "100")},
      {"auto: backward span", [&] { ph::solve_creep_phasing_auto(model, law, ph::DateScheme::Aging, 0, 28.0, 10.0, 1.0); },
       fill(backward, "10", "28")},
      {"auto: non-positive seed", [&] { ph::solve_creep_phasing_auto(model, law, ph::DateScheme::Aging, 0, 28.0, 100.0, 0.0); },
       "assembly error: unsupported: auto date-refinement: aging seed increment d0 must be strictly positive, got 0"},
  };
  // Each case must throw AnalysisError with exactly its expected message.
  for (const auto& c : cases) EXPECT_EQ(error_of(c.run), c.expected) << c.what;

  // A cable element makes the model unsupported for creep phasing. Only the substring is checked,
  // not the whole message.
  Model with_cable = held_beam();
  with_cable.cable_elements.push_back(CableElement{1, 1, 3, 10.1, 1.0e5, 0.1});
  EXPECT_NE(error_of([&] { ph::solve_creep_phasing(with_cable, law, {}, 0, 28.0); }).find("creep phasing (phasing v1)"),
            std::string::npos);
}

}  // namespace
