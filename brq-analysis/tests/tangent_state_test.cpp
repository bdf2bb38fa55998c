// Saved tangents: the three constructors and their refusals, the working model a tangent stands
// for, the axial field of its state, and influence lines about it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "brq_analysis/cable_static/cable_static.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_analysis/tangent/fingerprint.hpp"
#include "brq_analysis/tangent/tangent_state.hpp"
#include "brq_model/validate.hpp"
#include "cable_fixtures.hpp"
#include "phasing_run_fixtures.hpp"

namespace {

using namespace phasing_run_fixtures;
namespace tg = brq_analysis::tangent;
using brq_analysis::CaseResult;
using brq_analysis::StaticResults;

// Prefix shared by every charter refusal. The tests either compare whole texts or search for a
// row's expected fragment.
const std::string kRefused = "saved tangent refused (docs/21 s.5.4 reject charter): ";

// A 10-long cantilever along x, clamped at node 1, pulled by 5 along x and pushed by 2 along z.
Model pulled_cantilever() {
  // With a clamp at node 1, only node 2's six dofs are free, which the n_free checks below rely
  // on.
  Builder b = line({0.0, 10.0});
  b.support(1, kFixed);
  b.load_case({nodal(2, 0, 5.0), nodal(2, 2, -2.0)});
  return b.model;
}

// Expands a compressed-column matrix to dense n × n. For column j, entries colptr[j] to
// colptr[j+1] - 1 hold a row index and a value. The += sums any repeated row entries within a
// column.
Eigen::MatrixXd dense(const brq_solver::CscMatrix& m) {
  Eigen::MatrixXd d = Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(m.n), static_cast<Eigen::Index>(m.n));
  for (std::size_t j = 0; j < m.n; ++j)
    for (std::size_t k = m.colptr[j]; k < m.colptr[j + 1]; ++k)
      d(static_cast<Eigen::Index>(m.rowind[k]), static_cast<Eigen::Index>(j)) += m.values[k];
  return d;
}

TEST(TangentOfStaticCase, SavesTheCaseWithTheWholeModelsStiffness) {
  const Model model = pulled_cantilever();
  const StaticResults results = brq_analysis::solve_static(model);
  // The static case at position 0 becomes a tangent whose operator is the whole model's linear
  // stiffness and whose state is that case's result.
  const tg::TangentState t = tg::TangentState::of_static_case(model, results, 0);

  // Builds the reference stiffness the same way a static solve does, from the model and its
  // validation.
  const auto pipe = brq_analysis::StaticPipeline::build_prevalidated(model, brq_model::validate(model));
  EXPECT_EQ(t.n_free(), 6u);
  EXPECT_EQ(t.dofs.n_free, 6u);
  EXPECT_EQ(t.operator_.values, pipe.stiffness.values);
  EXPECT_EQ(t.operator_.rowind, pipe.stiffness.rowind);
  EXPECT_EQ(t.state, results.cases[0]);
  // The source text is "static_case:" followed by the load case id, not by the case position.
  EXPECT_EQ(tg::source_text(t.provenance.source), "static_case:" + std::to_string(model.load_cases[0].id));
  EXPECT_FALSE(t.provenance.active.has_value());
  EXPECT_TRUE(t.provenance.section_overrides.empty());
  EXPECT_EQ(t.provenance.model_fingerprint, tg::model_fingerprint(model));
  EXPECT_TRUE(t.provenance.converged);
  EXPECT_FALSE(t.provenance.regularized);

  // Both bar pools are the model's own. The tip pull of 5 along x appears as an axial value of 5,
  // so the field is tension-positive.
  const std::vector<double> axial = tg::state_axial_field(model.bars, model.bars, t.state);
  ASSERT_EQ(axial.size(), 1u);
  EXPECT_NEAR(axial[0], 5.0, 1e-9);
}

// Results that are not a solved linear case of the presented model are refused before any
// operator is saved, whatever they hold.
TEST(TangentOfStaticCase, RefusesResultsThatAreNotALinearCaseOfThisModel) {
  const Model model = pulled_cantilever();
  const StaticResults solved = brq_analysis::solve_static(model);
  const std::string not_linear =
      ") is not a solved linear load case of this model — linearise a staged state through its SAUVER snapshot";
  struct Row {
    const char* what;
    std::function<void(CaseResult&)> spoil;
    std::size_t position;
    std::string text;
  };
  // Each row spoils one field of a fresh copy of the solved results. Position 1 is past the single
  // case. Case id -1 and the non_superposable flag both give the "not a solved linear case"
  // refusal. The length checks use the model layout: 2 nodes × 6 = 12 for u_full and for
  // reactions, and 1 bar.
  const std::vector<Row> rows = {
      {"position past the end", [](CaseResult&) {}, 1, "tangent: case index 1 out of range (1 cases)"},
      {"derived case id", [](CaseResult& c) { c.case_id = -1; }, 0,
       kRefused + "static case at position 0 (case id -1" + not_linear},
      {"non-superposable", [](CaseResult& c) { c.non_superposable = true; }, 0,
       kRefused + "static case at position 0 (case id 1" + not_linear},
      {"short displacements", [](CaseResult& c) { c.u_full.pop_back(); }, 0,
       "phasing snapshot field tangent.state.u_full has length 11 but the model layout requires 12"},
      {"short reactions", [](CaseResult& c) { c.reactions.push_back(0.0); }, 0,
       "phasing snapshot field tangent.state.reactions has length 13 but the model layout requires 12"},
      {"missing bar", [](CaseResult& c) { c.bar_forces.clear(); }, 0,
       "phasing snapshot field tangent.state.bar_forces has length 0 but the model layout requires 1"},
      {"foreign bar", [](CaseResult& c) { c.bar_forces[0].bar = 9; }, 0,
       "tangent: case bar_forces[0] is bar 9 but the model's bar at that position is 1 — the results do not "
       "belong to this model"},
  };
  for (const Row& row : rows) {
    StaticResults results = solved;
    row.spoil(results.cases[0]);
    // The expected fragment is searched for inside the message rather than compared whole, so the
    // text around it may vary.
    const std::string text = error_of([&] { tg::TangentState::of_static_case(model, results, row.position); });
    EXPECT_NE(text.find(row.text), std::string::npos) << row.what << ": " << text;
  }
}

TEST(TangentOfSnapshot, StagedWorkingModelAndItsInfluenceLine) {
  const auto [model, snapshot] = staged_snapshot();
  // The snapshot's tangent records its active bars and supports and a section override for bar 2.
  // These define a working model smaller than the presented one.
  const tg::TangentState t = tg::TangentState::of_phasing_snapshot(model, snapshot);
  EXPECT_EQ(tg::source_text(t.provenance.source), "etat:s");
  EXPECT_EQ(t.state, snapshot.acc);
  ASSERT_TRUE(t.provenance.active.has_value());
  EXPECT_EQ(t.provenance.active->bars, (std::vector<Id>{1, 2}));
  EXPECT_EQ(t.provenance.active->supports, (std::vector<Id>{1, 2, 3}));
  EXPECT_EQ(t.provenance.section_overrides, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{2, 2}}));

  // Applies the active set and the override: two bars remain, and bar 2 takes section 2.
  const tg::WorkingModel working = tg::resolve_working_model(model, t.provenance);
  const Model& w = working.get();
  ASSERT_EQ(w.bars.size(), 2u);
  EXPECT_EQ(w.bars[0].section, 1);
  EXPECT_EQ(w.bars[1].section, 2);
  // Node 4 is unreached: clamped, so only nodes 1 to 3 carry free dofs.
  EXPECT_EQ(t.n_free(), brq_assembly::DofMap::build(w, brq_model::validate(w)).n_free);

  // The same structure built by hand: the third span, its support and its node gone.
  const Model by_hand = staged_by_hand(model);
  const std::vector<std::uint64_t> load_nodes{2, 3};
  const brq_analysis::InfluenceEffect effect = brq_analysis::influence::Reaction{1, 2};
  // The line about the tangent must match the one computed on the hand-built structure to 1e-12.
  // The next check shows it differs from the whole model's line by more than 1e-6 at node 3.
  // Together they show the working model, not the full model, is what gets loaded.
  const auto about = tg::influence_line_about(model, t, effect, load_nodes, 4);
  const auto expected = brq_analysis::influence_line(by_hand, effect, load_nodes, 4);
  ASSERT_EQ(about.values.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) EXPECT_NEAR(about.values[i], expected.values[i], 1e-12);
  const auto whole = brq_analysis::influence_line(model, effect, load_nodes, 4);
  EXPECT_GT(std::abs(whole.values[1] - about.values[1]), 1e-6);
}

// Several rows break more than one rule, and each expected text is the first refusal reached. This
// fixes the order: fingerprint, then support overrides, then open hinges, then active cables, then
// field lengths, then bar order.
TEST(TangentOfSnapshot, RefusalsInTheirOrder) {
  const auto [model, good] = staged_snapshot();
  // Identical to the closed hinge entry near the end of this test except for its last field, which
  // is false here.
  const ph::HingeEntry open{2, false, true, brq_analysis::BarEnd::Origin, false};
  const std::string overrides = "the snapshot carries ReplaceSupport support overrides";
  const std::string hinge = "the snapshot carries an OPEN phase hinge (D5)";
  struct Row {
    const char* what;
    std::function<void(ph::PhasingSnapshot&)> spoil;
    std::string text;
  };
  const std::vector<Row> rows = {
      {"another model, with overrides",
       [](ph::PhasingSnapshot& s) {
         // Flipping the lowest bit makes the snapshot claim another model. That check wins even
         // though overrides are also present.
         s.model_fingerprint ^= 1;
         s.support_overrides.push_back(Support{3, kFixed, SupportRigid{}, std::nullopt});
       },
       "phasing snapshot / tangent belongs to a model with structural fingerprint 0x"},
      {"overrides and an open hinge",
       [&](ph::PhasingSnapshot& s) {
         s.support_overrides.push_back(Support{3, kFixed, SupportRigid{}, std::nullopt});
         s.hinges.push_back(open);
       },
       kRefused + overrides},
      {"open hinge", [&](ph::PhasingSnapshot& s) { s.hinges.push_back(open); }, kRefused + hinge},
      {"active cables", [](ph::PhasingSnapshot& s) { s.active_cables.emplace_back(1, 10.0); },
       kRefused + "the snapshot carries ACTIVE cable elements (E6)"},
      {"short acc", [](ph::PhasingSnapshot& s) { s.acc.u_full.pop_back(); },
       "phasing snapshot field acc.u_full has length 23 but the model layout requires 24"},
      {"acc bars swapped", [](ph::PhasingSnapshot& s) { std::swap(s.acc.bar_forces[0], s.acc.bar_forces[1]); },
       "phasing snapshot: acc.bar_forces[0] is bar 2 but the model's bar at that position is 1"},
  };
  for (const Row& row : rows) {
    ph::PhasingSnapshot s = good;
    row.spoil(s);
    const std::string text = error_of([&] { tg::TangentState::of_phasing_snapshot(model, s); });
    EXPECT_NE(text.find(row.text), std::string::npos) << row.what << ": " << text;
  }
  ph::PhasingSnapshot closed = good;
  closed.hinges.push_back({2, false, true, brq_analysis::BarEnd::Origin, true});
  // The same hinge with its last field true is accepted.
  EXPECT_NO_THROW(tg::TangentState::of_phasing_snapshot(model, closed));
}

// With no active set, resolve_working_model returns the given model itself, at the same address,
// with no copy. Any override makes an owned copy, even one naming bar 99, which is absent and
// leaves the bars unchanged. With two overrides of bar 1, the later one, 8, wins.
TEST(TangentWorkingModel, OverridesWithoutActiveSet) {
  const Model model = pulled_cantilever();
  tg::TangentProvenance p;
  EXPECT_EQ(&tg::resolve_working_model(model, p).get(), &model);
  p.section_overrides = {{99, 7}};
  const tg::WorkingModel unknown_bar = tg::resolve_working_model(model, p);
  ASSERT_TRUE(unknown_bar.owned.has_value());
  EXPECT_EQ(unknown_bar.get().bars, model.bars);
  p.section_overrides = {{1, 7}, {1, 8}};
  EXPECT_EQ(tg::resolve_working_model(model, p).get().bars[0].section, 8);
}

// Zeroed end forces give a single axial value of 0. An empty working pool gives an empty field. A
// working bar id missing from the model pool is refused, as is a state with more bar records than
// the model has bars.
TEST(TangentAxialField, UnloadedStateAndPoolMismatches) {
  const Model model = pulled_cantilever();
  CaseResult unloaded = brq_analysis::solve_static(model).cases[0];
  for (auto& f : unloaded.bar_forces) f.f_local.fill(0.0);
  const auto zeros = tg::state_axial_field(model.bars, model.bars, unloaded);
  EXPECT_EQ(zeros, std::vector<double>(1, 0.0));
  EXPECT_TRUE(tg::state_axial_field(model.bars, {}, unloaded).empty());

  std::vector<Bar> working = model.bars;
  working[0].id = 42;
  EXPECT_NE(error_of([&] { tg::state_axial_field(model.bars, working, unloaded); })
                .find("tangent: working-model bar 42 is not in the model's bar pool"),
            std::string::npos);
  CaseResult extra = unloaded;
  extra.bar_forces.push_back(extra.bar_forces[0]);
  EXPECT_EQ(error_of([&] { tg::state_axial_field(model.bars, model.bars, extra); }),
            "phasing snapshot field tangent.state.bar_forces has length 2 but the model layout requires 1 — the "
            "snapshot does not fit this model");
}

// The weightless V: the coupled operator's vertical stiffness at the middle node is dp/dv of
// p = 2·EA/L0·(l − L0)·v/l, l = √(25 + v²).
TEST(TangentOfCableState, CoupledOperatorAndRefusals) {
  using namespace cable_fixtures;
  // The weightless V solves to three free dofs. Its solved sag fixes where the tangent is taken.
  const Model model = weightless_v(50.0).model;
  brq_analysis::cable_static::CableStaticOptions options;
  const auto solved = brq_analysis::cable_static::solve_cable_static_impl(model, options);
  const tg::TangentState t = tg::TangentState::of_cable_state(model, solved.results, options.kernel);
  EXPECT_EQ(tg::source_text(t.provenance.source), "cable_state:" + std::to_string(solved.results.cases[0].case_id));
  ASSERT_EQ(t.n_free(), 3u);

  // The sag v is minus the z displacement of the third node: 6 components per node, component 2.
  const double v = -t.state.u_full[6 * 2 + 2];
  // k is 2·EA/L0 with EA 1e4 and L0 4.9. l is the stretched cable length over a horizontal
  // half-span of 5.
  const double l = std::sqrt(25.0 + v * v), k = 2.0 * 1e4 / 4.9;
  // The product rule on p = k(l − L0)v/l, with dl/dv = v/l, gives k[v²/l² + (l − L0)(1/l −
  // v²/l³)].
  const double dp_dv = k * (v * v / (l * l) + (l - 4.9) * (1.0 / l - v * v / (l * l * l)));
  // dofs.map takes a full-layout index to its free index. It is dereferenced here because that dof
  // is free in the V.
  const std::size_t dz = *t.dofs.map[6 * 2 + 2];
  const Eigen::MatrixXd kd = dense(t.operator_);
  EXPECT_NEAR(kd(static_cast<Eigen::Index>(dz), static_cast<Eigen::Index>(dz)), dp_dv, 1e-6 * dp_dv);

  // A cable tangent is refused by the influence sweep before the fingerprint is compared.
  const Model other = pulled_cantilever();
  const std::vector<std::uint64_t> nodes{2};
  EXPECT_EQ(error_of([&] {
              // The cantilever would also fail the fingerprint check. Getting the cable-aware
              // refusal as a prefix, via rfind from position 0, shows the tangent kind is checked
              // first.
              tg::influence_line_about(other, t, brq_analysis::influence::Reaction{1, 2}, nodes, 2);
            }).rfind(kRefused + "the tangent is a cable-aware CableState snapshot", 0),
            0u);

  StaticResults short_state = solved.results;
  short_state.cases[0].u_full.pop_back();
  // 18 is 3 nodes × 6 components, and the cable state is one entry short.
  EXPECT_EQ(error_of([&] { tg::TangentState::of_cable_state(model, short_state, options.kernel); }),
            "phasing snapshot field cable-state u_full has length 17 but the model layout requires 18 — the snapshot "
            "does not fit this model");
  StaticResults empty = solved.results;
  empty.cases.clear();
  EXPECT_NE(error_of([&] { tg::TangentState::of_cable_state(model, empty, options.kernel); })
                .find("of_cable_state: empty results"),
            std::string::npos);
  // A cable tangent cannot be built over a model that has no cable elements.
  EXPECT_NE(error_of([&] { tg::TangentState::of_cable_state(other, solved.results, options.kernel); })
                .find("of_cable_state on a cable-free model"),
            std::string::npos);
}

TEST(TangentInfluenceLine, RefusesUnconvergedAndRegularisedStates) {
  const Model model = pulled_cantilever();
  const tg::TangentState good = tg::TangentState::of_static_case(model, brq_analysis::solve_static(model), 0);
  const std::vector<std::uint64_t> nodes{2};
  const brq_analysis::InfluenceEffect effect = brq_analysis::influence::Reaction{1, 2};
  // A tangent of a static case gives exactly the plain influence line of the same model, with no
  // tolerance.
  EXPECT_EQ(tg::influence_line_about(model, good, effect, nodes, 2).values,
            brq_analysis::influence_line(model, effect, nodes, 2).values);

  tg::TangentState t = good;
  t.provenance.converged = false;
  t.provenance.regularized = true;
  // With both flags wrong, the unconverged refusal comes first. Restoring converged then exposes
  // the regularisation refusal.
  EXPECT_EQ(error_of([&] { tg::influence_line_about(model, t, effect, nodes, 2); }),
            kRefused + "the linearization state is not a converged equilibrium — an influence line about it would "
                       "linearize a non-state");
  t.provenance.converged = true;
  EXPECT_EQ(error_of([&] { tg::influence_line_about(model, t, effect, nodes, 2); }),
            kRefused + "a numerical regularization was still active in the saved tangent — reset it and re-save (the "
                       "polluted-SAUVER trap)");
  // With both flags still set as before, flipping a fingerprint bit shows the provenance checks
  // run before the fingerprint comparison: the refusal is still the regularisation one until that
  // flag is cleared.
  t.provenance.model_fingerprint ^= 1;
  EXPECT_EQ(error_of([&] { tg::influence_line_about(model, t, effect, nodes, 2); })
                .rfind("phasing snapshot / tangent belongs to a model with structural fingerprint", 0),
            0u);
}

}  // namespace
