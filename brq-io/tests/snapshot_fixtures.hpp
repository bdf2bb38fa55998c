// Staging states for the snapshot tests: the smallest state with its whole text, and a state that
// fills every list and every kind of record.
#pragma once

#include <cstdint>
#include <string>

#include "brq_analysis/phasing/phasing_snapshot.hpp"

namespace snapshot_fixtures {

namespace ph = brq_analysis::phasing;
using brq_analysis::CaseResult;

// SAUVER "S1" with two active bars, no nodes in the case states, nothing else.
inline ph::PhasingSnapshot minimal_state() {
  ph::PhasingSnapshot s;
  s.label = "S1";
  s.model_fingerprint = 42;
  s.concrete_fingerprint = 17;
  s.t0_start = 7.0;
  s.date = 28.0;
  s.shr_prev = 2.5e-6;
  s.active_bars = {1, 2};
  s.bar_t0 = {{1, 7.0}, {2, 14.5}};
  return s;
}

inline const std::string kMinimalText = R"({
  "schema_version": 2,
  "provenance": {
    "generator": "brq-py 1.2.1",
    "note": "S1"
  },
  "label": "S1",
  "model_fingerprint": 42,
  "concrete_fingerprint": 17,
  "t0_start": 7.0,
  "date": 28.0,
  "shr_prev": 2.5e-6,
  "active_bars": [
    1,
    2
  ],
  "active_supports": [],
  "bar_t0": [
    {
      "bar": 1,
      "t0": 7.0
    },
    {
      "bar": 2,
      "t0": 14.5
    }
  ],
  "live_tendons": [],
  "hinges": [],
  "acc": {
    "case_id": 0,
    "u_full": [],
    "reactions": [],
    "bar_forces": [],
    "non_superposable": false
  },
  "etats": [],
  "support_overrides": [],
  "ledger_g": {
    "case_id": 0,
    "u_full": [],
    "reactions": [],
    "bar_forces": [],
    "non_superposable": false
  },
  "ledger_po": {
    "case_id": 0,
    "u_full": [],
    "reactions": [],
    "bar_forces": [],
    "non_superposable": false
  },
  "ledger_dp": {
    "case_id": 0,
    "u_full": [],
    "reactions": [],
    "bar_forces": [],
    "non_superposable": false
  },
  "ledger_invalidated_by": null,
  "placements": [],
  "section_overrides": [],
  "section_stages": [],
  "active_cables": []
})";

// One bar between two nodes; the bar carries one load of each local kind and one imposed
// deformation of each kind when `between_ends`.
inline CaseResult two_node_state(double scale, bool between_ends) {
  CaseResult c;
  c.case_id = -1;
  for (int i = 0; i < 12; ++i) {
    c.u_full.push_back(scale * 1e-4 * (i + 1));
    c.reactions.push_back(i % 3 == 0 ? -scale * (i + 0.5) : 0.0);
  }
  brq_analysis::BarForces& bar = c.bar_forces.emplace_back();
  bar.bar = 4;
  bar.length = 12.5;
  for (int i = 0; i < 12; ++i) {
    bar.f_local[i] = scale * (i - 5.5);
    bar.d_local[i] = scale * 1e-5 * i;
  }
  bar.eiy = 2.1e8;
  bar.eiz = 3.4e8;
  bar.gasy = 0.0;
  bar.gasz = 1.0e6;
  bar.span_load = {{{0.0, 0.0, 0.0}, {-1.5 * scale, 0.25, 0.0}, {0.0, 0.0, -0.125}}};
  if (between_ends) {
    bar.local_loads.push_back(brq_analysis::BarPointLoad{0.3, {0.0, -10.0 * scale, 0.0}});
    bar.local_loads.push_back(brq_analysis::BarPatchLoad{0.25, 0.75, {0.0, -2.0, 0.0}, {0.0, -4.0, 1.0}});
    brq_analysis::BarCubicLoad cubic{0.0, 0.5, {}};
    cubic.density[1] = {0.0, 0.0, -3.0, 0.125};
    bar.local_loads.push_back(cubic);
    brq_analysis::BarImposedStrain strain{0.0, 1.0, {}};
    strain.strain[2] = {-2e-5 * scale, 1e-5, 3e-6};
    bar.imposed.push_back(strain);
    bar.imposed.push_back(brq_analysis::BarDislocation{0.4, {0.0, 0.0, 1e-4, 0.0, 0.0, -2e-5}});
  }
  return c;
}

// Every list filled: two tendons (one post-tensioned without relaxation class, one bilinear
// pretensioned strand), a hinge pair, a support override, two placements, a section swap, a cable.
inline ph::PhasingSnapshot rich_state() {
  ph::PhasingSnapshot s = minimal_state();
  s.label = "after \"clavage\"\t2";
  s.model_fingerprint = (std::uint64_t{1} << 53) + 1;
  s.concrete_fingerprint = 18446744073709551615ull;
  s.active_supports = {-3, 1, 2};
  ph::LiveTendon post;
  post.bar = 4;
  post.e_start = 0.1;
  post.e_mid = -0.35;
  post.e_end = 0.1;
  post.force = 2500.0;
  post.losses.p0 = 2700.0;
  post.losses.mu = 0.19;
  post.losses.ap = 0.0;
  post.losses.bonded = false;
  post.t0 = 14.5;
  s.live_tendons.push_back(post);
  ph::LiveTendon strand = post;
  strand.bar = 1;
  strand.losses.relaxation = brq_model::creep::RelaxationClass::Class2;
  strand.losses.ap = 1.4e-4;
  strand.losses.bonded = true;
  strand.losses.pretension = brq_model::prestress::PretensionBond{
      {brq_model::prestress::BondLaw::Bilineaire{0.4, 0.6}}, 0.9, 0.05, 0.0,
      brq_model::prestress::BenchState::Transferred, true, false};
  strand.manual_loss_credit = 12.5;
  s.live_tendons.push_back(strand);
  s.hinges = {{4, true, false, brq_analysis::BarEnd::Origin, false},
              {4, false, true, brq_analysis::BarEnd::Extremity, true}};
  s.acc = two_node_state(1.0, true);
  s.etats = {{"E1", two_node_state(0.5, false)}, {"E1", two_node_state(0.75, true)}};
  s.support_overrides = {{2, {false, true, true, false, false, false}, brq_model::SupportRigid{}, std::nullopt}};
  s.ledger_g = two_node_state(0.25, true);
  s.ledger_po = two_node_state(0.5, false);
  s.ledger_dp = two_node_state(-0.125, false);
  s.ledger_invalidated_by = "jack on node 2";
  s.placements = {{3, ph::PlacementMode::Rel, ph::RepercussionRule::RigidLever, {0.0, 0.0, -0.01, 0.0, 0.001, 0.0}, 1},
                  {5, ph::PlacementMode::Abs, ph::RepercussionRule::PcpCompat, {}, std::nullopt}};
  s.section_overrides = {{1, 2}};
  ph::SectionStage stage{4, 1, 2, 60.0, {}, {}};
  stage.locked_f_local[4] = -125.0;
  stage.locked_d_local[10] = 3e-3;
  s.section_stages = {stage};
  s.active_cables = {{7, 12.5}, {9, 30.0}};
  return s;
}

// The writer's refusals of the states above, spoiled: a non-finite value; the support override on
// node 2 given an angle or another kind; a bar 4 record of `state` ("acc", "etats[1]") whose
// `member` takes its reads along the bar past the largest double.
inline const std::string kNonFiniteRefusal =
    "model error: snapshot contains a non-finite value (NaN/Inf) \u2014 JSON cannot carry it losslessly, and a "
    "non-finite phasing state is not resumable";
inline const std::string kNotRigidRefusal =
    "model error: snapshot support override on node 2 is not an axis-aligned Rigid support \u2014 the v2 snapshot "
    "schema cannot represent it";
inline std::string reads_past_refusal(const char* state, const char* member) {
  return std::string("model error: snapshot: bar 4 in ") + state + ": field `" + member +
         "` drives reads along the bar past the largest finite number";
}

}  // namespace snapshot_fixtures
