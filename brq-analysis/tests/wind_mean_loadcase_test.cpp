// The mean-wind load case on small frames against hand values.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "brq_analysis/wind/mean_wind_loadcase.hpp"
#include "brq_analysis/wind/wind_error.hpp"

namespace {

using namespace brq_analysis::wind;
using brq_model::Load;
namespace load = brq_model::load;

// Builds a structure in which only nodes and bars are set.
brq_model::ModelStructure frame(std::vector<brq_model::Node> nodes, std::vector<brq_model::Bar> bars) {
  brq_model::ModelStructure m;
  m.nodes = std::move(nodes);
  m.bars = std::move(bars);
  return m;
}

// A bar with only its id and end nodes set; every other member keeps its default.
brq_model::Bar bar(std::int64_t id, std::int64_t n1, std::int64_t n2) {
  brq_model::Bar b;
  b.id = id;
  b.n1 = n1;
  b.n2 = n2;
  return b;
}

// A single-row section with the given drag, lift and moment coefficients and reference width b,
// which defaults to 2.
AeroSection constant(double cd, double cl, double cm, double b = 2.0) { return {{{0.0, cd, cl, cm, 0, 0, 0}}, b}; }

// Uniform pressure q = 0.5·1.25·20² = 250 Pa at every positive height.
WindField uniform_wind(Vec3 direction, AeroSection section) {
  WindField f;
  f.profile.law = WindProfile::Power{20.0, 10.0, 0.0};
  f.direction = direction;
  f.rho = 1.25;
  f.default_aero = std::move(section);
  // The load case takes its name and id from these two fields.
  f.case_name = "W+";
  f.case_id = 7;
  return f;
}

// A 4 m bar along x at height 10, where every case sees the uniform 250 Pa.
const brq_model::ModelStructure kBarAlongX = frame({{1, {0, 0, 10}}, {2, {4, 0, 10}}}, {bar(10, 1, 2)});

void expect_near(const brq_model::F3& a, const brq_model::F3& b) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-12) << i;
}

// Checks that the load is a nodal force at the given node, comparing all six components.
void expect_moment(const Load& l, std::int64_t node, const brq_model::F6& values) {
  const auto& f = std::get<load::NodalForce>(l);
  EXPECT_EQ(f.node, node);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(f.values[i], values[i], 1e-12) << i;
}

TEST(MeanWindLoadcaseTest, NormalAndInclinedWindOnABarAlongX) {
  // Drag along y (ey), lift along ex × ey = z; m = 250·2²·0.1 = 100 N·m/m, M = m·L/2 = 200.
  struct Case {
    Vec3 direction;
    double scale;
  };
  // The inclined direction makes 30° with the bar, so its normal part is cos 30° and every load
  // scales by cos²30° = 0.75. The length-3 direction shows that only the direction counts, not the
  // length.
  for (const Case& c : {Case{{0, 1, 0}, 1.0}, Case{{0.5, std::sqrt(3.0) / 2, 0}, 0.75}, Case{{0, 3, 0}, 1.0}}) {
    const brq_model::LoadCase lc = mean_wind_loadcase(kBarAlongX, uniform_wind(c.direction, constant(1.5, 0.3, 0.1)));
    EXPECT_EQ(lc.id, 7);
    EXPECT_EQ(lc.name, "W+");
    ASSERT_EQ(lc.loads.size(), 3u);
    // The line load comes first, in global axes over the whole bar: drag is 250·2·1.5 = 750 N/m
    // along y and lift is 250·2·0.3 = 150 N/m along z.
    const auto& w = std::get<load::BarLinear>(lc.loads[0]);
    EXPECT_EQ(w.bar, 10);
    EXPECT_EQ(w.frame, brq_model::LoadFrame::Global);
    EXPECT_EQ(w.x1, 0.0);
    EXPECT_EQ(w.x2, 1.0);
    expect_near(w.w1, {0, 750 * c.scale, 150 * c.scale});
    expect_near(w.w2, {0, 750 * c.scale, 150 * c.scale});
    // The torque of 100 N·m/m over 4 m is lumped as 200 N·m about the bar axis at each end node.
    expect_moment(lc.loads[1], 1, {0, 0, 0, 200 * c.scale, 0, 0});
    expect_moment(lc.loads[2], 2, {0, 0, 0, 200 * c.scale, 0, 0});
  }
}

TEST(MeanWindLoadcaseTest, OnlyTheLoadsThatAreNotZero) {
  // Only nonzero loads are emitted, so drag alone gives just the line load.
  const auto drag_only = mean_wind_loadcase(kBarAlongX, uniform_wind({0, 1, 0}, constant(1.0, 0.0, 0.0)));
  ASSERT_EQ(drag_only.loads.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<load::BarLinear>(drag_only.loads[0]));
  // A moment coefficient alone gives the two nodal torques and no line load.
  const auto torque_only = mean_wind_loadcase(kBarAlongX, uniform_wind({0, 1, 0}, constant(0.0, 0.0, 0.1)));
  ASSERT_EQ(torque_only.loads.size(), 2u);
  expect_moment(torque_only.loads[0], 1, {0, 0, 0, 200, 0, 0});
  // Wind along the bar: no load.
  EXPECT_TRUE(mean_wind_loadcase(kBarAlongX, uniform_wind({1, 0, 0}, constant(1, 1, 1))).loads.empty());
  // No bars: an empty case with the field's name and id.
  const auto none = mean_wind_loadcase(frame({}, {}), uniform_wind({0, 1, 0}, constant(1, 1, 1)));
  EXPECT_TRUE(none.loads.empty());
  EXPECT_EQ(none.id, 7);
}

TEST(MeanWindLoadcaseTest, VerticalBarUnderALogProfile) {
  // Local y = global Y, z = x × Y = −X: wind along X has y_c = 0, z_c = −1, alpha = −π/2.
  const brq_model::ModelStructure mast = frame({{1, {0, 0, 10}}, {2, {0, 0, 20}}}, {bar(3, 1, 2)});
  // bar_aero[3] overrides this default, and only the direction of {2, 0, 0} matters.
  WindField f = uniform_wind({2, 0, 0}, constant(1.2, 0.0, 0.05, 0.5));
  f.profile.law = WindProfile::Log{2.0, 0.05, 0.4};
  // alpha = −π/2 lies below the row at −1, and the expected loads use that row's 1.2, 0.4 and
  // 0.05, never the 9s of the row at 0.
  f.bar_aero[3] = AeroSection{{{-1.0, 1.2, 0.4, 0.05, 0, 0, 0}, {0.0, 9, 9, 9, 0, 0, 0}}, 0.5};
  const auto lc = mean_wind_loadcase(mast, f);
  // Log-law speeds at the two ends, 10 m and 20 m: 5·ln(10/0.05) and 5·ln(20/0.05).
  const double u1 = 5.0 * std::log(200.0), u2 = 5.0 * std::log(400.0);
  const double q1 = 0.5 * 1.25 * u1 * u1, q2 = 0.5 * 1.25 * u2 * u2;
  ASSERT_EQ(lc.loads.size(), 3u);
  const auto& w = std::get<load::BarLinear>(lc.loads[0]);
  // Drag along +X, lift along ex × drag = Z × X = Y.
  expect_near(w.w1, {q1 * 0.5 * 1.2, q1 * 0.5 * 0.4, 0});
  expect_near(w.w2, {q2 * 0.5 * 1.2, q2 * 0.5 * 0.4, 0});
  // Torque per length is q·b²·c_m with b = 0.5. The linearly varying torque over L = 10 splits
  // between the ends as L(m1/3 + m2/6) and L(m1/6 + m2/3), about Z, which is the bar axis.
  const double m1 = q1 * 0.25 * 0.05, m2 = q2 * 0.25 * 0.05;
  expect_moment(lc.loads[1], 1, {0, 0, 0, 0, 0, 10 * (m1 / 3 + m2 / 6)});
  expect_moment(lc.loads[2], 2, {0, 0, 0, 0, 0, 10 * (m1 / 6 + m2 / 3)});
}

// Returns the WindError text, or "no error" if the call completes; other exception types
// propagate.
std::string message_of(const brq_model::ModelStructure& m, const WindField& f) {
  try {
    mean_wind_loadcase(m, f);
  } catch (const WindError& e) {
    return e.what();
  }
  return "no error";
}

TEST(MeanWindLoadcaseTest, ErrorsInTheirOrder) {
  WindField log = uniform_wind({0, 1, 0}, constant(1, 0, 0));
  log.profile.law = WindProfile::Log{2.0, 0.05, 0.4};
  WindField no_default = log;
  no_default.default_aero.reset();
  // Nodes at 0.01 lie below the log law's z0 = 0.05, and nodes 2 and 3 coincide, giving a
  // zero-length bar.
  const std::vector<brq_model::Node> low = {{1, {0, 0, 0.01}}, {2, {4, 0, 0.01}}, {3, {4, 0, 0.01}}};
  struct Case {
    const char* name;
    brq_model::ModelStructure model;
    WindField field;
    std::string text;
  };
  // The cases fix the check order: the field first, then the node lookups in end order, then bar
  // length, then the section, and only then the pressure at the nodes. A bar along the wind still
  // needs a section but skips the pressure check.
  const Case cases[] = {
      {"first node", frame(low, {bar(5, 9, 8)}), no_default, "wind: bar 5 references missing node 9"},
      {"second node", frame(low, {bar(5, 1, 8)}), no_default, "wind: bar 5 references missing node 8"},
      {"length before section", frame(low, {bar(6, 2, 3)}), no_default,
       "wind: bar 6 has zero length - no wind incidence can be formed"},
      {"section before pressure", frame(low, {bar(7, 1, 2)}), no_default,
       "wind: bar 7 has no aerodynamic section and no default was provided - its wind force is undefined (assign an "
       "AeroSection or set default_aero)"},
      {"bar along the wind still needs a section", frame(low, {bar(7, 1, 2)}),
       [&] { WindField f = no_default; f.direction = {1, 0, 0}; return f; }(),
       "wind: bar 7 has no aerodynamic section and no default was provided - its wind force is undefined (assign an "
       "AeroSection or set default_aero)"},
      {"pressure below z0", frame(low, {bar(7, 1, 2)}), log,
       "wind: node 1 height z = 0.01 is out of the profile's valid range (must exceed 0.05); the mean-velocity "
       "profile cannot be evaluated there"},
      {"bar along the wind is not checked for pressure", frame(low, {bar(7, 1, 2)}),
       [&] { WindField f = log; f.direction = {1, 0, 0}; return f; }(), "no error"},
      {"field first", frame(low, {bar(5, 9, 8)}), [&] { WindField f = log; f.rho = 0; return f; }(),
       "wind: air density rho must be finite and > 0 (got 0); q = 1/2 rho v^2 is otherwise meaningless"},
  };
  for (const Case& c : cases) EXPECT_EQ(message_of(c.model, c.field), c.text) << c.name;

  // The pressure of the second node, and a later node of the same id replacing an earlier one.
  const auto second = frame({{1, {0, 0, 5}}, {2, {4, 0, 5}}, {2, {4, 0, 0.02}}}, {bar(7, 1, 2)});
  EXPECT_EQ(message_of(second, log),
            "wind: node 2 height z = 0.02 is out of the profile's valid range (must exceed 0.05); the mean-velocity "
            "profile cannot be evaluated there");
}

}  // namespace
