// Timing of the staging snapshot JSON on the generated bridge frame (bridge_frame.hpp): a saved
// state whose accumulated state, etats and three ledgers are full cases of the frame, written as
// text and read back, in MB/s of text, against one factorisation of the same model, with the peak
// RSS after each step. A SAUVER must cost far less than one staging increment, whose main cost is
// that factorisation.
//
// Build: make bench (the program lands in build-bench/bench/).
// Usage: snapshot_json_bench [target DOF] [etats] [rigidities]
// With "rigidities" every bar record of the state carries E·A and G·J (a staging run writes them
// only for bars with an axial load or a torque along the span): the document's largest form.
// Last, the writer's check of four saves of one run, each holding the etats before it (as a run
// shares them): each save checked on its own, against the saves checked as one list.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bridge_frame.hpp"
#include "brq_io/snapshot.hpp"
#include "brq_model/number_text.hpp"
#include "peak_rss.hpp"
#include "static_phases.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Per case, a point load inside one girder bar (so every case carries a local load) and a
// sideways push at a deck node.
void add_cases(brq_model::Model& model, const brq_bench::BridgeShape& shape, int cases) {
  using namespace brq_model;
  for (int c = 0; c < cases; ++c) {
    LoadCase lc{static_cast<Id>(c + 1), std::nullopt, {}};
    const int element = (53 * c) % (brq_bench::stations(shape) - 1);
    lc.loads.push_back(load::BarConcentrated{brq_bench::girder_bar(shape, element, c % shape.girders),
                                             LoadFrame::Global, 0.1 * (c % 9 + 1), F3{0.0, 0.0, -150.0}});
    lc.loads.push_back(load::NodalForce{brq_bench::deck_node(shape, element, 0), F6{0, 20.0 + c, 0, 0, 0, 0}});
    model.load_cases.push_back(std::move(lc));
  }
}

// A saved state over the whole frame: every bar active since day 28, the last case accumulated.
brq_analysis::phasing::PhasingSnapshot saved_state(const brq_model::Model& model,
                                                   const std::vector<brq_analysis::CaseResult>& cases) {
  brq_analysis::phasing::PhasingSnapshot s;
  s.label = "bench";
  s.t0_start = 28.0;
  s.date = 90.0;
  s.shr_prev = -1.25e-4;
  for (const brq_model::Bar& bar : model.bars) {
    s.active_bars.push_back(bar.id);
    s.bar_t0.emplace_back(bar.id, 28.0);
  }
  for (const brq_model::Support& support : model.supports) s.active_supports.push_back(support.node);
  std::sort(s.active_supports.begin(), s.active_supports.end());
  s.active_supports.erase(std::unique(s.active_supports.begin(), s.active_supports.end()), s.active_supports.end());
  for (std::size_t i = 0; i < cases.size(); ++i) s.etats.emplace_back(brq_model::fmt("E{}", i + 1), cases[i]);
  s.acc = cases.back();
  s.ledger_g = cases[0];
  s.ledger_po = cases[cases.size() / 2];
  s.ledger_dp = cases.back();
  return s;
}

// E·A and G·J on every bar record, full-precision numbers like the solved ones.
void add_rigidities(brq_analysis::phasing::PhasingSnapshot& s) {
  const auto fill = [](brq_analysis::CaseResult& state) {
    for (brq_analysis::BarForces& bar : state.bar_forces) {
      bar.ea = bar.eiy / 0.37;
      bar.gj = bar.eiz * 0.41;
    }
  };
  for (auto* state : {&s.acc, &s.ledger_g, &s.ledger_po, &s.ledger_dp}) fill(*state);
  for (auto& etat : s.etats) fill(etat.second.edit());
}

// The state as its document holds it. A bar record's section along a varying bar is the model's,
// not the document's: a resumed run takes it from the model again.
brq_analysis::phasing::PhasingSnapshot as_documented(brq_analysis::phasing::PhasingSnapshot s) {
  const auto drop_variation = [](brq_analysis::CaseResult& state) {
    for (brq_analysis::BarForces& bar : state.bar_forces) bar.varying = {};
  };
  for (auto* state : {&s.acc, &s.ledger_g, &s.ledger_po, &s.ledger_dp}) drop_variation(*state);
  for (auto& etat : s.etats) drop_variation(etat.second.edit());
  return s;
}

// `saves` saves of a run whose etats are those of `last`, save k holding the first k·etats/saves.
void check_saves_of_a_run(const brq_analysis::phasing::PhasingSnapshot& last, int saves) {
  std::vector<std::pair<std::string, brq_analysis::phasing::PhasingSnapshot>> run;
  const std::size_t etats = last.etats.size();
  for (int k = 1; k <= saves; ++k) {
    brq_analysis::phasing::PhasingSnapshot save = last;
    save.etats.resize(std::max<std::size_t>(1, etats * k / saves));
    run.emplace_back(brq_model::fmt("S{}", k), std::move(save));
  }
  auto t = Clock::now();
  for (const auto& [label, save] : run) brq_io::check_snapshot_writable(save);
  const double each = brq_bench::seconds_since(t);
  t = Clock::now();
  brq_io::check_snapshots_writable(run);
  const double list = brq_bench::seconds_since(t);
  std::printf("check of %d saves     %8.3f s each on its own, %8.3f s as one list (%.1f times less)\n", saves, each,
              list, each / list);
}

}  // namespace

int main(int argc, char** argv) {
  const double target = argc > 1 ? std::atof(argv[1]) : 2.0e5;
  const int etats = argc > 2 ? std::atoi(argv[2]) : 10;
  const bool rigidities = argc > 3 && std::string(argv[3]) == "rigidities";
  if (target <= 0 || target > brq_bench::kMaxBridgeDofs || etats <= 0 || etats > 1000 ||
      (argc > 3 && !rigidities)) {
    std::fprintf(stderr, "usage: snapshot_json_bench [target DOF] [etats 1..1000] [rigidities]\n");
    return 2;
  }
  const brq_bench::BridgeShape shape = brq_bench::shape_for(target);
  brq_model::Model model = brq_bench::generate_bridge(shape);
  add_cases(model, shape, etats);
  std::printf("%zu nodes (%zu DOF), %zu bars, %d etats\n", model.nodes.size(), 6 * model.nodes.size(),
              model.bars.size(), etats);

  const brq_bench::Timings steps = brq_bench::run(model, 1);
  const double solve = steps.validate + steps.assemble + steps.factor + steps.loads + steps.solve + steps.gate +
                       steps.recover;
  std::printf("one factorisation     %8.3f s  (static solve of the %d cases %.3f s)  peak %5ld MiB\n", steps.factor,
              etats, solve, peak_rss_mb());
  const brq_analysis::StaticResults results = brq_analysis::solve_static(model);
  brq_analysis::phasing::PhasingSnapshot state = saved_state(model, results.cases);
  if (rigidities) add_rigidities(state);

  // snapshot_to_json in its two steps: the scan and the records, then their text.
  auto t = Clock::now();
  const brq_io::PhasingSnapshotDto records = brq_io::snapshot_to_dto(state, {"brq-py 1.2.1", "bench"});
  const double convert = brq_bench::seconds_since(t);
  std::printf("snapshot_to_dto       %8.3f s                    peak %5ld MiB\n", convert, peak_rss_mb());
  t = Clock::now();
  const std::string text = brq_io::write_snapshot_dto(records);
  const double write = convert + brq_bench::seconds_since(t);
  const double mb = static_cast<double>(text.size()) / 1.0e6;
  std::printf("snapshot_to_json      %8.3f s  %7.1f MB/s (%5.1f%% of a factorisation, %.1f MB)  peak %5ld MiB\n",
              write, mb / write, 100.0 * write / steps.factor, mb, peak_rss_mb());

  t = Clock::now();
  const brq_io::SnapshotRead back = brq_io::snapshot_from_json(text);
  const double read = brq_bench::seconds_since(t);
  std::printf("snapshot_from_json    %8.3f s  %7.1f MB/s (%5.1f%% of a factorisation)  peak %5ld MiB\n", read,
              mb / read, 100.0 * read / steps.factor, peak_rss_mb());
  check_saves_of_a_run(state, 4);
  if (!(back.snapshot == as_documented(std::move(state))) ||
      brq_io::snapshot_to_json(back.snapshot, back.provenance) != text) {
    std::fprintf(stderr, "round trip changed the state\n");
    return 1;
  }
  std::printf("round trip: identical state and text\n");
  return 0;
}
