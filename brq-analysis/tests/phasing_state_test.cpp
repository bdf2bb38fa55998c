// Staging state operations that no event of the linear run reaches yet: support lookup, the
// hinge list, node placements, jack increments and the hereditary force record.
#include <gtest/gtest.h>

#include <stdexcept>

#include "phasing_run_fixtures.hpp"

namespace {

using namespace phasing_run_fixtures;
using brq_analysis::BarEnd;

constexpr double kL = 10.0;

TEST(PhasingState, EffectiveSupportPrefersTheOverrideThenTheFirstRecord) {
  // Two spans of 10; b.support adds a second record on node 2 after the beam's own one.
  Builder b = continuous_beam(2, kL);
  b.support(2, kFixed);  // a second record on node 2
  auto run = run_on(b.model);
  auto& s = run.state_mut();
  const std::string inactive =
      "phasage jack/support event targets support node 2, which is not an active support at this point of the "
      "timeline (never activated, deactivated, or absent from the support pool) — activate the support before "
      "jacking or replacing it";
  // Before any activation, node 2 is not an active support.
  EXPECT_EQ(error_of([&] { (void)s.effective_support(b.model, 2); }), inactive);
  // Node 9 is listed as active, though no support record exists for it.
  s.active_supports = {2, 9};
  // With no override, the first record on node 2 (the roller) is returned, not the later fixed
  // one.
  EXPECT_EQ(s.effective_support(b.model, 2).blocked, kRoller);
  s.support_overrides[2] = Support{2, kFixed, SupportRigid{}, std::nullopt};
  // An override takes precedence over the model records.
  EXPECT_EQ(s.effective_support(b.model, 2).blocked, kFixed);
  // Active but recordless, node 9 gets the same not-active error.
  EXPECT_NE(error_of([&] { (void)s.effective_support(b.model, 9); }).find("support node 9, which is not"),
            std::string::npos);
}

TEST(PhasingState, HingeListByBarThenOriginFirst) {
  auto run = run_on(continuous_beam(2, kL).model);
  auto& s = run.state_mut();
  // The map values are written out of order, and the ledger must sort them.
  s.hinges[{5, BarEnd::Origin}] = {true, false, false};
  s.hinges[{4, BarEnd::Extremity}] = {false, true, true};
  s.hinges[{4, BarEnd::Origin}] = {true, true, false};
  // Entries run by bar, then Origin before Extremity, and each map value's third flag lands in the
  // entry's last field.
  const std::vector<ph::HingeEntry> want{{4, true, true, BarEnd::Origin, false},
                                         {4, false, true, BarEnd::Extremity, true},
                                         {5, true, false, BarEnd::Origin, false}};
  EXPECT_EQ(s.hinge_ledger(), want);
}

// Node 3 placed from node 2, which carries the accumulated state (rotation θ about z only) and,
// in the second case, its own placement offset.
TEST(PhasingState, PlacementLeversOrCopiesTheCarrier) {
  Builder b = continuous_beam(2, kL);
  auto run = run_on(b.model);
  auto& s = run.state_mut();
  const double theta = 1e-3;
  // Node 2, at position 1 (indices 6 to 11), gets rz = θ and dz = −0.02.
  s.acc.u_full[6 + 5] = theta;
  s.acc.u_full[6 + 2] = -0.02;
  // A rigid lever of kL along x from carrier 2: rotation θ about z moves node 3 by θ·kL = 0.01 in
  // y, on top of the carrier's dz and rotation.
  const auto rigid = s.build_placement(run.ctx(), 3, 2, nullptr, false, ph::RepercussionRule::RigidLever);
  EXPECT_EQ(rigid.offset, (std::array<double, 6>{0.0, theta * kL, -0.02, 0.0, 0.0, theta}));
  EXPECT_EQ(rigid.carrier, std::optional<Id>(2));
  EXPECT_EQ(rigid.mode, ph::PlacementMode::Rel);

  // A caller-supplied map that gives carrier 2 an x offset of 0.5.
  std::map<Id, ph::PlacementRecord> earlier{{2, {2, ph::PlacementMode::Rel, ph::RepercussionRule::PcpCompat,
                                                 {0.5, 0.0, 0.0, 0.0, 0.0, 0.0}, 1}}};
  // The state's own map gives offsets of 9.0, which shows which map is read.
  s.placements[2] = {2, ph::PlacementMode::Rel, ph::RepercussionRule::PcpCompat, {9.0, 9.0, 9.0, 9.0, 9.0, 9.0}, 1};
  // The supplied map's 0.5 is read and the state's 9.0 ignored. PcpCompat adds no lever term, so y
  // stays 0.
  const auto copied = s.build_placement(run.ctx(), 3, 2, &earlier, false, ph::RepercussionRule::PcpCompat);
  EXPECT_EQ(copied.offset, (std::array<double, 6>{0.5, 0.0, -0.02, 0.0, 0.0, theta}));
  // With a null map, the state's own placements are read.
  const auto from_map = s.build_placement(run.ctx(), 3, 2, nullptr, false, ph::RepercussionRule::PcpCompat);
  EXPECT_EQ(from_map.offset[0], 9.0);
  // Absolute mode records neither an offset nor a carrier.
  const auto absolute = s.build_placement(run.ctx(), 3, 2, nullptr, true, ph::RepercussionRule::RigidLever);
  EXPECT_EQ(absolute, (ph::PlacementRecord{3, ph::PlacementMode::Abs, ph::RepercussionRule::RigidLever, {}, {}}));
  // An unknown carrier, 77, throws logic_error.
  EXPECT_THROW((void)s.build_placement(run.ctx(), 3, 77, nullptr, false, ph::RepercussionRule::PcpCompat),
               std::logic_error);
}

// A settlement δ of the middle support of two equal spans: R_B = −6EIδ/L³, into S(G).
TEST(PhasingState, JackIncrementSettlesTheSupport) {
  Builder b = continuous_beam(2, kL);
  auto run = run_on(b.model);
  // Both bars and all three supports are active, with no load.
  run.apply(ev::Activate{{1, 2}, {1, 2, 3}});
  brq_model::OptF6 disp{};
  disp[2] = -0.01;
  // Imposes dz = −0.01 at node 2.
  run.state_mut().apply_jack_increment(run.ctx(), 2, disp);
  const auto& s = run.state();
  EXPECT_DOUBLE_EQ(s.acc.u_full[6 + 2], -0.01);
  // R_B = −6·kE·kIy·0.01 / 10³.
  EXPECT_NEAR(s.acc.reactions[6 + 2], -6.0 * kE * kIy * 0.01 / (kL * kL * kL), 1e-9);
  // Nothing else has been applied, so the whole accumulated result sits in the s_g ledger.
  EXPECT_EQ(s.acc, s.ledgers.s_g);
  EXPECT_EQ(s.regime_stamps, (std::vector<ph::RegimeStamp>{{"jack", ph::AnalysisRegime::Linear}}));
}

TEST(PhasingState, HereditaryRecordKeepsChangesOnly) {
  auto one_shot = run_on(continuous_beam(1, kL).model);
  // A run without a hereditary kernel has no record, so recording throws logic_error.
  EXPECT_THROW(one_shot.state_mut().hereditary_record_diffs(28.0), std::logic_error);

  auto run = run_on(continuous_beam(2, kL).model, creeping_concrete(), ph::VolterraKernel{});
  auto& s = run.state_mut();
  // Only component 4 of the bar at position 1 changes, so position 0 records nothing.
  s.acc.bar_forces[1].f_local[4] = 3.0;
  s.hereditary_record_diffs(30.0);
  s.hereditary_record_diffs(31.0);  // nothing changed since
  s.acc.bar_forces[1].f_local[4] = std::numeric_limits<double>::quiet_NaN();
  s.hereditary_record_diffs(32.0);
  s.hereditary_record_diffs(33.0);  // a NaN always differs
  EXPECT_TRUE(s.hereditary->histories[0].empty());
  // Three entries: 3.0 at day 30, then NaN at days 32 and 33; day 31 recorded nothing.
  ASSERT_EQ(s.hereditary->histories[1].size(), 3u);
  EXPECT_EQ(s.hereditary->histories[1][0].df[4], 3.0);
  EXPECT_EQ(s.hereditary->histories[1][0].t0, 30.0);
  EXPECT_EQ(s.hereditary->histories[1][2].t0, 33.0);
}

}  // namespace
