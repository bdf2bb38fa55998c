// The staging driver's composite requests: resumption from a snapshot with its gates, chains of
// timelines, variant trees on the worker pool, and the cable-aware run's final cable states.
#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <cmath>

#include "brq_model/number_text.hpp"
#include "phasing_staged_timeline.hpp"

namespace {

using namespace phasing_run_fixtures;
using namespace phasing_staged_timeline;

std::vector<ph::PhaseEvent> concat(std::vector<ph::PhaseEvent> a, const std::vector<ph::PhaseEvent>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

ph::PhasageResult whole_run(const Model& model, const std::vector<ph::PhaseEvent>& events) {
  return ph::solve_phasage_with_kernel(model, creeping_concrete(), ph::OneShotKernel{}, events, 28.0);
}

// The parts of a result a resumed run reproduces bit for bit.
void expect_same_state(const ph::PhasageResult& got, const ph::PhasageResult& want) {
  EXPECT_EQ(got.etats, want.etats);
  EXPECT_EQ(got.acc, want.acc);
  EXPECT_EQ(got.ledgers, want.ledgers);
  EXPECT_EQ(got.placements, want.placements);
  EXPECT_EQ(got.section_stages, want.section_stages);
}

TEST(PhasageDriver, ResumedSuffixEqualsTheUninterruptedRun) {
  const Model model = staged_deck();
  const ph::PhasageResult whole = whole_run(model, concat(first_half(), second_half()));
  ASSERT_EQ(whole.snapshots.size(), 1u);
  const ph::PhasingSnapshot& snap = whole.snapshots.front().second;

  auto resumed = ph::PhasageRun::resume(std::make_shared<const Model>(model), law_of(creeping_concrete()), snap);
  resumed.run(second_half());
  const ph::PhasageResult suffix = std::move(resumed).into_result();
  expect_same_state(suffix, whole);
  EXPECT_TRUE(suffix.snapshots.empty());
  ASSERT_TRUE(suffix.resumed_from);
  EXPECT_EQ(*suffix.resumed_from, (ph::ResumedFrom{"half", 60.0, snap.model_fingerprint}));
  EXPECT_FALSE(whole.resumed_from);
  // Its stamps cover the suffix only.
  ASSERT_LT(suffix.regime_stamps.size(), whole.regime_stamps.size());
  EXPECT_TRUE(std::equal(suffix.regime_stamps.rbegin(), suffix.regime_stamps.rend(), whole.regime_stamps.rbegin()));

  // Load cases are not part of the structure.
  Model with_cases = model;
  with_cases.load_cases.push_back(LoadCase{1, "G", {uniform(1, -1.0)}});
  EXPECT_NO_THROW(ph::PhasageRun::resume(std::make_shared<const Model>(with_cases), law_of(creeping_concrete()), snap));
}

TEST(PhasageDriver, SavesShareTheirEtatsAndKeepTheirOwnList) {
  const Model model = staged_deck();
  std::vector<ph::PhaseEvent> events = first_half();
  events.push_back(ev::Charg{{uniform(1, -3.0)}});
  events.push_back(ev::Etat{"later"});
  events.push_back(ev::Sauver{"end"});
  ph::PhasageResult run = whole_run(model, events);
  ASSERT_EQ(run.snapshots.size(), 2u);
  ph::PhasingSnapshot& half = run.snapshots[0].second;
  const ph::PhasingSnapshot& end = run.snapshots[1].second;
  ASSERT_EQ(half.etats.size(), 2u);  // a save holds the etats recorded before it only
  ASSERT_EQ(end.etats.size(), 3u);
  ASSERT_EQ(run.etats.size(), 3u);
  for (std::size_t i = 0; i < 2; ++i) {  // one record per etat, whatever the number of saves
    EXPECT_EQ(&half.etats[i].second.get(), &end.etats[i].second.get());
    EXPECT_EQ(&half.etats[i].second.get(), &run.etats[i].second.get());
  }
  // Editing one holder's state leaves the others as recorded.
  const brq_analysis::CaseResult recorded = end.etats[0].second;
  half.etats[0].second.edit().u_full[0] += 1.0;
  EXPECT_EQ(end.etats[0].second, recorded);
  EXPECT_EQ(run.etats[0].second, recorded);
  EXPECT_NE(half.etats[0].second, recorded);
}

TEST(PhasageDriver, ResumptionGatesInOrder) {
  const Model model = staged_deck();
  const ph::PhasingSnapshot snap = whole_run(model, first_half()).snapshots.front().second;
  Model moved = model;
  moved.nodes[3].pos.x = std::nextafter(30.0, 31.0);
  Model cabled = model;
  cabled.cable_elements.push_back(CableElement{1, 1, 4, 29.9, 1e5, 0.0});
  Law other = creeping_concrete();
  other.rh = 60.0;
  const std::uint64_t moved_fp = brq_analysis::tangent::model_fingerprint(moved);
  const std::uint64_t cabled_fp = brq_analysis::tangent::model_fingerprint(cabled);
  const std::uint64_t other_fp = brq_analysis::tangent::concrete_fingerprint(other);
  const std::string no_cables =
      "phasage cable event rejected: the model has no cable elements: add Model::cables entries (Python "
      "add_cable_element) and run the cable-aware driver (solve_phasage_cables / PhasageRun::new_with_cables)";
  const std::string structure = "phasing snapshot / tangent belongs to a model with structural fingerprint " +
                                brq_model::hex64(snap.model_fingerprint) + ", but the presented model fingerprints to ";
  const std::string tail = " — resuming or linearizing against a different structure is rejected";
  ph::PhasingSnapshot cabled_snap = snap;
  cabled_snap.model_fingerprint = cabled_fp;
  ph::PhasingSnapshot bad_layout = snap;
  bad_layout.acc.u_full.pop_back();
  const struct {
    const Model* model;
    Law law;
    const ph::PhasingSnapshot* snapshot;
    bool cables;
    std::string text;
  } cases[] = {
      // A moved node is refused on the structure before the law is looked at.
      {&moved, other, &snap, false, structure + brq_model::hex64(moved_fp) + tail},
      {&model, other, &snap, false,
       "phasing snapshot was saved under a concrete law with fingerprint " + brq_model::hex64(snap.concrete_fingerprint) +
           ", but the presented law fingerprints to " + brq_model::hex64(other_fp) +
           " — resuming under a different time-dependent law is rejected"},
      {&cabled, creeping_concrete(), &cabled_snap, false,
       "model carries cable elements, which the phasage timeline driver (phasing v1, SUITE resume) cannot represent (an "
       "exact catenary is a geometric nonlinearity; cables are consumed only by solve_cable_static, E2). Lifted by: E6 "
       "(landed): resume the cable-aware driver - PhasageRun::resume_with_cables"},
      {&model, creeping_concrete(), &bad_layout, false,
       "phasing snapshot field acc.u_full has length 23 but the model layout requires 24 — the snapshot does not fit "
       "this model"},
      // The cable-aware resumption refuses a cable-free model before any fingerprint.
      {&model, other, &bad_layout, true, no_cables},
      {&cabled, creeping_concrete(), &snap, true, structure + brq_model::hex64(cabled_fp) + tail},
  };
  for (const auto& c : cases) {
    const auto m = std::make_shared<const Model>(*c.model);
    EXPECT_EQ(error_of([&] {
                if (c.cables) (void)ph::PhasageRun::resume_with_cables(m, law_of(c.law), *c.snapshot);
                else (void)ph::PhasageRun::resume(m, law_of(c.law), *c.snapshot);
              }),
              c.text);
  }
  auto run = ph::PhasageRun::resume_with_cables(std::make_shared<const Model>(cabled), law_of(creeping_concrete()),
                                                cabled_snap);
  EXPECT_TRUE(run.cable_states().empty());
}

TEST(PhasageDriver, ChainsAreTheFlatTimeline) {
  const Model model = staged_deck();
  const ph::PhasageResult flat = whole_run(model, concat(first_half(), second_half()));
  const ph::PhasageResult chained =
      ph::chain_phasage(model, creeping_concrete(), {first_half(), {}, second_half()}, 28.0);
  expect_same_state(chained, flat);
  EXPECT_EQ(chained.snapshots, flat.snapshots);
  EXPECT_EQ(chained.regime_stamps, flat.regime_stamps);

  const ph::PhasageResult pristine = ph::chain_phasage(model, Law{}, {{}}, 28.0);
  EXPECT_TRUE(pristine.etats.empty());
  EXPECT_EQ(pristine.acc, ph::PhasageRun::new_with_kernel(std::make_shared<const Model>(model), law_of(), ph::OneShotKernel{}, 28.0)
                              .ctx()
                              .zero_increment());
  Model cabled = model;
  cabled.cable_elements.push_back(CableElement{1, 1, 4, 29.9, 1e5, 0.0});
  EXPECT_EQ(error_of([&] { ph::chain_phasage(cabled, Law{}, {}, 28.0); }),
            "SUITE phasage chain has no stages: chain_phasage requires at least one stage timeline (an empty stage list "
            "is a caller bug, not a degenerate request)");
}

std::vector<std::vector<ph::PhaseEvent>> branches() {
  return {second_half(),
          {ev::Activate{{3}, {4}}, ev::Charg{{uniform(3, -20.0)}}, ev::Etat{"heavy"}},
          {ev::Date{1000.0}, ev::Etat{"late"}},
          {}};
}

TEST(PhasageDriver, VariantsEqualPrefixPlusBranchOnAnyThreadCount) {
  const Model model = staged_deck();
  const auto all = ph::solve_phasage_variants(model, creeping_concrete(), 28.0, first_half(), branches());
  ASSERT_EQ(all.size(), 4u);
  for (std::size_t i = 0; i < all.size(); ++i) {
    const ph::PhasageResult one = whole_run(model, concat(first_half(), branches()[i]));
    expect_same_state(all[i], one);
    EXPECT_EQ(all[i].snapshots, one.snapshots);
    EXPECT_EQ(all[i].regime_stamps, one.regime_stamps);
  }
  EXPECT_EQ(all[1].etats.back().first, "heavy");
  EXPECT_EQ(all[2].etats.back().first, "late");
  {
    tbb::global_control serial(tbb::global_control::max_allowed_parallelism, 1);
    const auto one_thread = ph::solve_phasage_variants(model, creeping_concrete(), 28.0, first_half(), branches());
    for (std::size_t i = 0; i < all.size(); ++i) {
      expect_same_state(one_thread[i], all[i]);
      EXPECT_EQ(one_thread[i].regime_stamps, all[i].regime_stamps);
    }
  }
}

TEST(PhasageDriver, VariantRefusals) {
  const Model model = staged_deck();
  EXPECT_EQ(error_of([&] { ph::solve_phasage_variants(model, Law{}, 28.0, {ev::Date{27.0}}, {}); }),
            "phasage timeline date 27 goes backward from the current clock 28 (creep/shrinkage dates must be "
            "non-decreasing)");
  EXPECT_EQ(error_of([&] { ph::solve_phasage_variants(model, Law{}, 28.0, first_half(), {}); }),
            "phasage variant tree has no branches: run_variants requires at least one suffix timeline (an empty branch "
            "list is a caller bug, not a degenerate request)");
  // The second branch's error, although the third fails too.
  const std::vector<std::vector<ph::PhaseEvent>> failing = {
      {ev::Etat{"ok"}}, {ev::Jack{ph::JackMode::Absolu, 0.1, 4, 2}}, {ev::Date{10.0}}};
  EXPECT_EQ(error_of([&] { ph::solve_phasage_variants(model, Law{}, 28.0, first_half(), failing); }),
            "phasage jack/support event targets support node 4, which is not an active support at this point of the "
            "timeline (never activated, deactivated, or absent from the support pool) — activate the support before "
            "jacking or replacing it");
}

// A level cable between two clamped posts: the final cable state at the anchors' positions.
TEST(PhasageDriver, CableAwareRunsAndFinalCableStates) {
  Builder b = line({0.0, 2.0, 22.0, 24.0});
  b.support(1, kFixed);
  b.support(4, kFixed);
  b.model.cable_elements.push_back(CableElement{7, 2, 3, 20.05, 2e5, 0.3});
  EXPECT_EQ(error_of([&] { ph::solve_phasage_cables(staged_deck(), Law{}, {}, 28.0); }),
            "phasage cable event rejected: the model has no cable elements: add Model::cables entries (Python "
            "add_cable_element) and run the cable-aware driver (solve_phasage_cables / PhasageRun::new_with_cables)");
  EXPECT_EQ(error_of([&] { run_on(b.model); }),
            "model carries cable elements, which the phasage timeline driver (phasing v1) cannot represent (an exact "
            "catenary is a geometric nonlinearity; cables are consumed only by solve_cable_static, E2). Lifted by: E6 "
            "(landed): run the cable-aware driver — PhasageRun::new_with_cables / solve_phasage_cables");

  const auto [result, none] = ph::solve_phasage_cables(b.model, Law{}, {ev::Activate{{1, 3}, {1, 4}}}, 28.0);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(result.acc.u_full, std::vector<double>(24, 0.0));

  auto run = ph::PhasageRun::new_with_cables(std::make_shared<const Model>(b.model), law_of(), 28.0);
  run.apply(ev::Activate{{1, 3}, {1, 4}});
  run.state_mut().active_cables[7] = 20.05;
  const auto states = run.cable_states();
  ASSERT_EQ(states.size(), 1u);
  const ph::CablePhaseState& c = states.front();
  EXPECT_EQ(c.cable, 7);
  EXPECT_EQ(c.l0, 20.05);
  EXPECT_GT(c.h, 0.0);
  EXPECT_NEAR(c.t1, c.t2, 1e-9 * c.t1);  // level chord
  EXPECT_NEAR(c.force_anchor1[2] + c.force_anchor2[2], -0.3 * 20.05, 1e-9);
  EXPECT_NEAR(c.force_anchor1[0], c.h, 1e-9 * c.h);

  run.state_mut().active_cables[7] = -1.0;
  EXPECT_NE(error_of([&] { run.cable_states(); }).find("phasage coupled increment: cable element 7: "), std::string::npos);
}

}  // namespace
