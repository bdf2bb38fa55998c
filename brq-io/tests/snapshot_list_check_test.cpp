// The writer's check of the saved states of one run: the first refusal is the one checking each
// state on its own gives, while a case state an earlier save holds (or one equal to it) is not
// checked again.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "brq_io/snapshot.hpp"
#include "io_failure.hpp"
#include "snapshot_fixtures.hpp"

namespace snapshot_list_check {

using namespace snapshot_fixtures;
using SavedStates = std::vector<std::pair<std::string, ph::PhasingSnapshot>>;

constexpr double kLargest = std::numeric_limits<double>::max();

// Three SAUVERs of one run. Each holds the etats recorded before it, shared as a run shares them;
// the second's accumulated state equals (but is not) the etat recorded just before it.
SavedStates saved_run() {
  ph::PhasingSnapshot s1 = rich_state();
  s1.etats = {{"E1", two_node_state(0.5, false)}, {"E2", two_node_state(0.75, true)}};
  ph::PhasingSnapshot s2 = s1;
  s2.etats.emplace_back("E3", two_node_state(1.5, true));
  s2.acc = two_node_state(1.5, true);
  ph::PhasingSnapshot s3 = s2;
  s3.acc = two_node_state(2.0, true);
  return {{"S1", s1}, {"S2", s2}, {"S3", s3}};
}

// The moment at the origin of the state's bar within a factor 8 of the largest double: its reads
// are refused.
void spoil_reads(CaseResult& state) { state.bar_forces[0].f_local[5] = kLargest / 8; }

// Etat k of save `from` spoiled, and shared again by the later saves, as a run would hold it.
void spoil_shared_etat(SavedStates& saves, std::size_t from, std::size_t k) {
  spoil_reads(saves[from].second.etats[k].second.edit());
  for (std::size_t s = from + 1; s < saves.size(); ++s) saves[s].second.etats[k] = saves[from].second.etats[k];
}

// The first refusal of check_snapshot_writable on each state in turn.
std::string each_on_its_own(const SavedStates& saves) {
  for (const auto& [label, snapshot] : saves) {
    const std::string failure = io_failure([&] { brq_io::check_snapshot_writable(snapshot); });
    if (failure != "no error") return failure;
  }
  return "no error";
}

TEST(SnapshotListCheck, TheFirstRefusalIsTheOneEachStateOnItsOwnGives) {
  const auto reads_in = [](const char* state) { return reads_past_refusal(state, "f_local"); };
  struct Case {
    const char* what;
    std::function<void(SavedStates&)> spoil;
    std::string message;
  };
  const Case cases[] = {
      {"every state writable", [](SavedStates&) {}, "no error"},
      {"the etat the second save adds", [](SavedStates& s) { spoil_shared_etat(s, 1, 2); }, reads_in("etats[2]")},
      {"an etat every save shares", [](SavedStates& s) { spoil_shared_etat(s, 0, 0); }, reads_in("etats[0]")},
      {"a copy of a checked etat, one bar record apart (same displacements and reactions)",
       [](SavedStates& s) {
         CaseResult copy = s[2].second.etats[0].second;
         spoil_reads(copy);
         s[2].second.etats[0].second = copy;
       },
       reads_in("etats[0]")},
      {"an accumulated state equal to the etat after it, both spoiled",
       [](SavedStates& s) {
         spoil_reads(s[1].second.acc);
         spoil_shared_etat(s, 1, 2);
       },
       reads_in("acc")},
      {"a ledger of the last save", [](SavedStates& s) { spoil_reads(s[2].second.ledger_po); },
       reads_in("ledger_po")},
      {"reads in the first save, a non-finite value in the second: the first save comes first",
       [](SavedStates& s) {
         spoil_reads(s[0].second.ledger_dp);
         s[1].second.ledger_g.u_full[3] = std::numeric_limits<double>::quiet_NaN();
       },
       reads_in("ledger_dp")},
      {"reads in the etat a save adds, a non-finite value in its ledger: the scan comes first",
       [](SavedStates& s) {
         spoil_shared_etat(s, 1, 2);
         s[1].second.ledger_dp.reactions[0] = std::numeric_limits<double>::quiet_NaN();
       },
       kNonFiniteRefusal},
      {"a non-finite value outside the case states of a save whose states were all checked",
       [](SavedStates& s) {
         s[2].second.acc = s[1].second.acc;
         s[2].second.shr_prev = std::numeric_limits<double>::quiet_NaN();
       },
       kNonFiniteRefusal},
      {"an override with an angle in a save whose states were all checked",
       [](SavedStates& s) {
         s[2].second.acc = s[1].second.acc;
         s[2].second.support_overrides[0].rot_alpha = 0.5;
       },
       kNotRigidRefusal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SavedStates saves = saved_run();
    c.spoil(saves);
    EXPECT_EQ(io_failure([&] { brq_io::check_snapshots_writable(saves); }), c.message);
    EXPECT_EQ(each_on_its_own(saves), c.message);
  }
}

// Processor time of the calling thread: the check runs on it alone.
double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double least_seconds(const std::function<void()>& work) {
  double least = std::numeric_limits<double>::infinity();
  for (int repeat = 0; repeat < 3; ++repeat) {
    const double start = thread_seconds();
    work();
    least = std::min(least, thread_seconds() - start);
  }
  return least;
}

// A state of `bars` loaded bar records, all different.
CaseResult loaded_bars(double scale, int bars) {
  CaseResult state = two_node_state(scale, true);
  const brq_analysis::BarForces first = state.bar_forces[0];
  for (int b = 1; b < bars; ++b) {
    brq_analysis::BarForces bar = first;
    bar.bar = first.bar + b;
    bar.f_local[1] += b;
    state.bar_forces.push_back(bar);
  }
  return state;
}

// Eight saves of a run of 40 etats, each holding those before it, cost about what the last one
// costs on its own, not the 4.5 times of checking every save whole.
TEST(SnapshotListCheck, EachDistinctStateIsCheckedOnce) {
  constexpr int kEtats = 40, kSaves = 8, kBars = 20;
  SavedStates saves;
  ph::PhasingSnapshot state = rich_state();
  state.etats.clear();
  for (auto* ledger : {&state.ledger_g, &state.ledger_po, &state.ledger_dp}) *ledger = loaded_bars(0.5, kBars);
  for (int e = 1; e <= kEtats; ++e) {
    state.etats.emplace_back("E", loaded_bars(e, kBars));
    if (e % (kEtats / kSaves) != 0) continue;
    state.acc = loaded_bars(e + 0.5, kBars);
    saves.emplace_back("S", state);
  }
  const SavedStates last{saves.back()};
  ASSERT_EQ(io_failure([&] { brq_io::check_snapshots_writable(saves); }), "no error");
  const double all = least_seconds([&] { brq_io::check_snapshots_writable(saves); });
  const double alone = least_seconds([&] { brq_io::check_snapshots_writable(last); });
  EXPECT_LT(all, 2.0 * alone) << all << " s for the run, " << alone << " s for its last save";
}

}  // namespace snapshot_list_check
