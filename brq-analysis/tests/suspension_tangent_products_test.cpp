// Live increments and displacement influence lines about a saved cable tangent, and the gate
// they share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "brq_analysis/cable_static/cable_static.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_analysis/suspension/suspension_error.hpp"
#include "brq_analysis/suspension/tangent_products.hpp"
#include "cable_fixtures.hpp"
#include "error_text.hpp"

namespace {

using namespace cable_fixtures;
namespace tg = brq_analysis::tangent;
namespace sp = brq_analysis::suspension;
using SE = sp::SuspensionError;

struct SavedV {
  Model model;
  tg::TangentState tangent;
  double k_zz;  // dp/dv of the V at its solved sag
};

// The weightless V under p = 50; its vertical stiffness at the sag v is
// dp/dv of p = 2·EA/L0·(l − L0)·v/l, l = √(25 + v²).
SavedV saved_v() {
  Model model = weightless_v(50.0).model;
  brq_analysis::cable_static::CableStaticOptions options;
  const auto solved = brq_analysis::cable_static::solve_cable_static_impl(model, options);
  tg::TangentState t = tg::TangentState::of_cable_state(model, solved.results, options.kernel);
  const double v = -t.state.u_full[6 * 2 + 2];
  const double l = std::sqrt(25.0 + v * v), k = 2.0 * 1e4 / 4.9;
  const double k_zz = k * (v * v / (l * l) + (l - 4.9) * (1.0 / l - v * v / (l * l * l)));
  return {std::move(model), std::move(t), k_zz};
}

std::size_t kind_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const SE& e) {
    return e.kind();
  }
  return 99;
}

TEST(CableTangentProducts, IncrementAndInfluenceLineAgreeWithTheVerticalStiffness) {
  const SavedV v = saved_v();
  brq_model::LoadCase live;
  live.id = 7;
  live.loads = {nodal(3, 2, -2.0)};
  const std::vector<double> du = sp::linearized_increment_about(v.model, v.tangent, live);
  ASSERT_EQ(du.size(), 18u);
  EXPECT_NEAR(du[6 * 2 + 2], -2.0 / v.k_zz, 1e-9 / v.k_zz);
  EXPECT_NEAR(du[6 * 2 + 0], 0.0, 1e-12);

  const std::vector<std::uint64_t> sweep{3, 1};
  const brq_analysis::InfluenceLine line = sp::cable_influence_about(v.model, v.tangent, 3, 2, sweep, 2);
  EXPECT_EQ(line.load_nodes, sweep);
  EXPECT_EQ(line.x, (std::vector<double>{0.0, -5.0}));
  EXPECT_NEAR(line.values[0], 1.0 / v.k_zz, 1e-9 / v.k_zz);
  EXPECT_EQ(line.values[1], 0.0);  // a fixed anchor does not move
}

// A deck of four bars on end supports, hung at its three inner nodes by stays to fixed points
// above: the cable tangent is symmetric, so a displacement at i under a unit force at j equals the
// one at j under the swapped unit force at i. Each ordinate is its own solve on one factor: they
// agree to a few u·κ of the largest, κ the tangent's condition number; 1e-12 of the largest allows
// κ up to about 1e3 (the pairs differ by ~2e-16 of themselves).
TEST(CableTangentProducts, InfluenceOrdinatesAreSymmetricUnderSwap) {
  Builder b;
  for (int i = 0; i <= 4; ++i) b.node(10.0 * i);
  for (Id i = 1; i <= 4; ++i) b.bar(i, i + 1);
  b.support(1, kPinned);
  b.support(5, kRoller);
  for (Id i = 2; i <= 4; ++i) {
    const Id top = b.node(10.0 * double(i - 1) - 5.0, 0.0, 15.0);
    b.support(top, kFixed);
    cable(b, top, i, std::sqrt(250.0) * 0.999, 1e5, 0.05);
  }
  b.load_case({nodal(3, 2, -10.0)});
  brq_analysis::cable_static::CableStaticOptions options;
  const auto solved = brq_analysis::cable_static::solve_cable_static_impl(b.model, options);
  const tg::TangentState t = tg::TangentState::of_cable_state(b.model, solved.results, options.kernel);

  // g[c][d][i][j]: component c at deck node i under a unit force along d at deck node j.
  const std::vector<std::uint64_t> deck{2, 3, 4};
  const std::size_t comps[] = {0, 2};
  std::vector<double> g[2][2][3];
  double largest = 0.0;
  for (std::size_t c = 0; c < 2; ++c) {
    for (std::size_t d = 0; d < 2; ++d) {
      for (std::size_t i = 0; i < deck.size(); ++i) {
        g[c][d][i] = sp::cable_influence_about(b.model, t, Id(deck[i]), comps[c], deck, comps[d]).values;
        for (const double v : g[c][d][i]) largest = std::max(largest, std::abs(v));
      }
    }
  }
  ASSERT_GT(largest, 0.0);
  for (std::size_t c = 0; c < 2; ++c) {
    for (std::size_t d = 0; d < 2; ++d) {
      for (std::size_t i = 0; i < deck.size(); ++i) {
        for (std::size_t j = 0; j < deck.size(); ++j) {
          SCOPED_TRACE(std::to_string(c) + std::to_string(d) + " at " + std::to_string(i) + ", " + std::to_string(j));
          EXPECT_NEAR(g[c][d][i][j], g[d][c][j][i], 1e-12 * largest);
        }
      }
    }
  }
  EXPECT_NE(g[1][1][0][2], 0.0);  // the end stays interact through the deck
}

TEST(CableTangentProducts, RefusalsInTheirOrder) {
  const SavedV v = saved_v();
  const std::vector<std::uint64_t> sweep{3};
  const auto il = [&](const Model& m, const tg::TangentState& t, Id observed, std::size_t comp,
                      std::vector<std::uint64_t> nodes) {
    return [&m, &t, observed, comp, nodes] { sp::cable_influence_about(m, t, observed, comp, nodes, 2); };
  };
  EXPECT_EQ(test_support::error_text<SE>(il(v.model, v.tangent, 3, 3, {})),
            "bad suspension options: cable_influence_about: components must be translations 0..3");
  EXPECT_EQ(test_support::error_text<SE>(il(v.model, v.tangent, 3, 2, {})),
            "bad suspension options: cable_influence_about: empty load-node sweep");

  Model frame = frame_fixtures::simple_beam(2, 10.0).model;
  frame.load_cases.emplace_back().loads = {nodal(2, 2, -1.0)};
  frame.load_cases.back().id = 1;
  const tg::TangentState linear =
      tg::TangentState::of_static_case(frame, brq_analysis::solve_static(frame), 0);
  EXPECT_EQ(kind_of(il(frame, linear, 2, 2, sweep)), 1u);  // not a cable tangent

  Model moved = v.model;
  moved.nodes[2].pos.x = 0.5;
  EXPECT_EQ(kind_of(il(moved, v.tangent, 3, 2, sweep)), 11u);  // fingerprint, inside TangentConsumer
  tg::TangentState unconverged = v.tangent;
  unconverged.provenance.converged = false;
  EXPECT_EQ(kind_of(il(v.model, unconverged, 3, 2, sweep)), 11u);
  tg::TangentState narrow = v.tangent;
  narrow.operator_.n = 2;
  EXPECT_EQ(kind_of(il(v.model, narrow, 3, 2, sweep)), 2u);
  EXPECT_EQ(kind_of(il(v.model, v.tangent, 9, 2, sweep)), 6u);
  EXPECT_EQ(kind_of(il(v.model, v.tangent, 3, 2, {3, 8})), 6u);
  EXPECT_EQ(kind_of(il(v.model, v.tangent, 1, 2, sweep)), 7u);  // the anchor's dz is blocked

  brq_model::LoadCase settling;
  brq_model::OptF6 d{};
  d[2] = -0.01;
  settling.loads = {brq_model::load::SupportDisp{1, d}};
  EXPECT_EQ(kind_of([&] { sp::linearized_increment_about(v.model, v.tangent, settling); }), 3u);
}

}  // namespace
