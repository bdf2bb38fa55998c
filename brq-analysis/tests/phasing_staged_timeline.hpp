// A staged deck and a timeline that reaches every kind of state a snapshot carries: tendons with
// losses, dates, hinges, a placed span, a replaced support, jacks and labelled states.
#pragma once

#include <vector>

#include "brq_analysis/tangent/fingerprint.hpp"
#include "phasing_run_fixtures.hpp"

namespace phasing_staged_timeline {

using namespace phasing_run_fixtures;

// Three spans of 10 along x: pinned at node 1, rollers at nodes 2 to 4.
inline Model staged_deck() {
  Builder b = line({0.0, 10.0, 20.0, 30.0});
  b.support(1, kPinned);
  b.support(2, kRoller);
  b.support(3, kRoller);
  b.support(4, kRoller);
  return b.model;
}

inline ph::TendonWithLosses lossy_tendon(Id bar) {
  ph::TendonLosses losses;
  losses.mu = 0.2;
  losses.alpha = 0.1;
  losses.ep = 2e8;
  losses.ap = 1e-3;
  losses.relaxation = brq_model::creep::RelaxationClass::Class2;
  losses.sigma_pi = 1.2e6;
  losses.fpk = 1.8e6;
  return {ph::Tendon{bar, 0.0, -0.2, 0.0, 800.0}, losses};
}

// Span 1 cast, loaded and tensioned, the clock to day 60, span 2 placed and hinged at node 2,
// loaded, the hinge closed, a support redefined, then SAUVER "half".
inline std::vector<ph::PhaseEvent> first_half() {
  return {ev::Activate{{1}, {1, 2}},
          ev::Charg{{uniform(1, -10.0)}},
          ev::PrestressLosses{{lossy_tendon(1)}},
          ev::Etat{"span 1"},
          ev::Date{60.0},
          ev::ActivatePlaced{{2}, {}, ph::PlacementMode::Rel, ph::RepercussionRule::RigidLever, std::nullopt},
          ev::Activate{{}, {3}},
          ev::PlaceHinge{2, true, false, brq_analysis::BarEnd::Origin},
          ev::Charg{{uniform(2, -10.0)}},
          ev::CloseHinge{2, brq_analysis::BarEnd::Origin},
          ev::ReplaceSupport{Support{3, kFixed, SupportRigid{}, std::nullopt}},
          ev::Etat{"span 2"},
          ev::Sauver{"half"}};
}

// The rest: a jack, the last span, more dates and states.
inline std::vector<ph::PhaseEvent> second_half() {
  return {ev::Date{120.0},
          ev::Jack{ph::JackMode::Relatif, -0.002, 2, 2},
          ev::Activate{{3}, {4}},
          ev::Charg{{uniform(3, -5.0)}},
          ev::Etat{"span 3"},
          ev::Date{400.0},
          ev::JackToZero{std::uint8_t{2}, 4},
          ev::Etat{"final"}};
}

}  // namespace phasing_staged_timeline
