// Timing of the linear staging run on a balanced-cantilever deck grillage (girders along X tied
// by cross-beams at every station, the first station and every 20th clamped).
//
// - timeline [segments] [girders]: one segment per station (activate its girder and cross-beam
//   bars and supports, load the new girder bars, tension one tendon with losses on one of them,
//   advance the clock a week); prints the total time, the number of factorisations (changes of
//   the active set seen by the solve cache), the time per event class and the child's peak memory.
// - dates [dates] [stations] [girders]: the whole grillage active and loaded once, then a Date per
//   week under one_shot, volterra and kelvin_chain; prints the total and the first and last Date
//   times (the hereditary kernels walk every bar's growing history: B·D² overall).
// - saves [etats] [saves] [stations] [girders]: an X-braced grillage wholly active and loaded,
//   then ETATs with a SAUVER after every etats/saves of them; prints the ETAT and SAUVER times
//   and the peak memory (each ETAT copies the state, each snapshot every ETAT so far).
// - variants [branches] [stations] [girders]: a prefix casting half the braced grillage, then
//   branches that cast the rest under different loads, on 1 thread and on all; prints both
//   times, the speed-up and whether the results are bit-identical.
// - fingerprint [nodes]: the model fingerprint of a grillage of about that many nodes.
//
// Build: make bench. Usage: phasage_bench timeline 200 8 | dates 200 715 4 | saves 300 10 417 4 |
// variants 8 417 4 | fingerprint 100000 | (no argument: timeline and dates)
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <string>
#include <vector>

#include <tbb/global_control.h>
#include <tbb/info.h>

#include "brq_analysis/phasing/phasage_run.hpp"
#include "brq_analysis/tangent/fingerprint.hpp"
#include "brq_model/builder.hpp"
#include "brq_model/hereditary/kelvin_chain.hpp"
#include "child_peak.hpp"

namespace {

using namespace brq_model;
namespace ph = brq_analysis::phasing;
namespace ev = brq_analysis::phasing::event;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr double kStation = 2.5;  // m
constexpr double kGap = 3.0;      // m between girders

struct Grillage {
  Model model;
  int stations = 0;
  int girders = 0;
  Id node(int station, int girder) const { return static_cast<Id>(station) * girders + girder + 1; }
  // Girder bar from station s − 1 to s, and cross-beam at station s, in the order they were added.
  std::vector<std::vector<Id>> girder_bars, cross_bars;
};

// `braced`: both diagonals of every cell as well, added after the other bars.
Grillage grillage(int stations, int girders, bool braced = false) {
  Grillage g;
  g.stations = stations;
  g.girders = girders;
  ModelBuilder b;
  Material concrete;
  concrete.e = 3.5e7;  // kN/m²
  b.add_material(concrete);
  b.add_section(SectionConstant{Props{.sx = 2.0, .ix = 0.4, .iy = 0.8, .iz = 1.2}});
  for (int s = 0; s < stations; ++s)
    for (int k = 0; k < girders; ++k) b.add_node(kStation * s, kGap * k, 0.0);
  g.girder_bars.resize(stations);
  g.cross_bars.resize(stations);
  Id next = 1;
  const auto add_bar = [&](Id n1, Id n2) {
    Bar bar;
    bar.n1 = n1;
    bar.n2 = n2;
    bar.section = 1;
    bar.material = 1;
    b.add_bar(bar);
    return next++;
  };
  for (int s = 0; s < stations; ++s) {
    if (s > 0)
      for (int k = 0; k < girders; ++k) g.girder_bars[s].push_back(add_bar(g.node(s - 1, k), g.node(s, k)));
    for (int k = 0; k + 1 < girders; ++k) g.cross_bars[s].push_back(add_bar(g.node(s, k), g.node(s, k + 1)));
    if (s % 20 == 0)
      for (int k = 0; k < girders; ++k) b.add_support(Support{g.node(s, k), Flags6{true, true, true, true, true, true}, SupportRigid{}, std::nullopt});
  }
  if (braced) {
    for (int s = 1; s < stations; ++s) {
      for (int k = 0; k + 1 < girders; ++k) {
        g.girder_bars[s].push_back(add_bar(g.node(s - 1, k), g.node(s, k + 1)));
        g.girder_bars[s].push_back(add_bar(g.node(s - 1, k + 1), g.node(s, k)));
      }
    }
  }
  g.model = b.model;
  return g;
}

ph::TendonWithLosses tendon_on(Id bar) {
  ph::TendonWithLosses t{{bar, 0.0, -0.3, 0.0, 4000.0}, {}};
  t.losses.ep = 1.95e8;
  t.losses.ap = 0.003;
  t.losses.mu = 0.19;
  t.losses.alpha = 0.05;
  t.losses.k = 0.001;
  t.losses.s = kStation;
  t.losses.delta = 0.006;
  t.losses.relaxation = creep::RelaxationClass::Class2;
  t.losses.fpk = 1.86e6;
  return t;
}

creep::TimeDependentConcrete concrete_law() {
  creep::TimeDependentConcrete law;
  law.fck = 40.0;
  return law;
}

void timeline(int segments, int girders) {
  const Grillage g = grillage(segments + 1, girders);
  std::vector<ph::PhaseEvent> events;
  double date = 28.0;
  for (int s = 0; s <= segments; ++s) {
    std::vector<Id> bars = g.girder_bars[s];
    bars.insert(bars.end(), g.cross_bars[s].begin(), g.cross_bars[s].end());
    std::vector<Id> supports;
    if (s % 20 == 0)
      for (int k = 0; k < girders; ++k) supports.push_back(g.node(s, k));
    events.push_back(ev::Activate{bars, supports});
    if (s == 0) continue;
    std::vector<Load> loads;
    for (Id bar : g.girder_bars[s]) loads.push_back(load::BarUniform{bar, LoadFrame::Global, {0.0, 0.0, -60.0}});
    events.push_back(ev::Charg{loads});
    events.push_back(ev::PrestressLosses{{tendon_on(g.girder_bars[s][static_cast<std::size_t>(s % girders)])}});
    date += 7.0;
    events.push_back(ev::Date{date});
  }
  std::printf("timeline: %d segments, %zu DOF, %zu bars, %zu events\n", segments, 6 * g.model.nodes.size(),
              g.model.bars.size(), events.size());
  run_in_child([&] {
    const auto start = Clock::now();
    auto run = ph::PhasageRun::new_with_kernel(std::make_shared<const Model>(g.model),
                                               std::make_shared<const creep::TimeDependentConcrete>(concrete_law()),
                                               ph::OneShotKernel{}, 28.0);
    std::array<double, std::variant_size_v<ph::PhaseEvent>> per_class{};
    std::array<int, std::variant_size_v<ph::PhaseEvent>> count{};
    std::array<const char*, std::variant_size_v<ph::PhaseEvent>> names{};
    int factorisations = 0;
    std::optional<ph::ActiveSetKey> key;
    for (const auto& event : events) {
      const auto t = Clock::now();
      run.apply(event);
      per_class[event.index()] += seconds_since(t);
      ++count[event.index()];
      names[event.index()] = ph::event_name(event);
      if (const auto* cache = run.ctx().cache(); cache && (!key || !(cache->key == *key))) {
        ++factorisations;
        key = cache->key;
      }
    }
    const auto& s = run.state();
    std::printf("   total %8.3f s, %d factorisations, %zu stamps, %zu live tendons\n", seconds_since(start),
                factorisations, s.regime_stamps.size(), s.live_tendons.size());
    for (std::size_t i = 0; i < per_class.size(); ++i) {
      if (count[i] == 0) continue;
      std::printf("   %-16s %4d events %8.3f s  %8.2f ms each\n", names[i], count[i], per_class[i],
                  1e3 * per_class[i] / count[i]);
    }
  });
}

void dates(int date_count, int stations, int girders) {
  const Grillage g = grillage(stations, girders);
  std::vector<Id> bars, supports;
  std::vector<Load> loads;
  for (const auto& bar : g.model.bars) {
    bars.push_back(bar.id);
    loads.push_back(load::BarUniform{bar.id, LoadFrame::Global, {0.0, 0.0, -40.0}});
  }
  for (const auto& support : g.model.supports) supports.push_back(support.node);
  std::printf("dates: %d dates, %zu bars, %zu DOF\n", date_count, g.model.bars.size(), 6 * g.model.nodes.size());
  const creep::TimeDependentConcrete law = concrete_law();
  const std::pair<const char*, ph::CreepKernel> kernels[] = {
      {"one_shot", ph::OneShotKernel{}},
      {"volterra", ph::VolterraKernel{}},
      {"kelvin_chain", ph::KelvinChainKernel{hereditary::KelvinChain::fit_default(law)}}};
  for (const auto& [name, kernel] : kernels) {
    run_in_child([&] {
      auto run = ph::PhasageRun::new_with_kernel(std::make_shared<const Model>(g.model),
                                                 std::make_shared<const creep::TimeDependentConcrete>(law), kernel,
                                                 28.0);
      run.run({ev::Activate{bars, supports}, ev::Charg{loads}});
      double first = 0.0, last = 0.0, total = 0.0;
      for (int d = 1; d <= date_count; ++d) {
        const auto t = Clock::now();
        run.apply(ev::Date{28.0 + 7.0 * d});
        last = seconds_since(t);
        if (d == 1) first = last;
        total += last;
      }
      std::printf("   %-12s total %8.3f s  first Date %8.4f s  last Date %8.4f s\n", name, total, first, last);
    });
  }
}

std::vector<Id> all_bars(const Model& model) {
  std::vector<Id> out;
  for (const auto& bar : model.bars) out.push_back(bar.id);
  return out;
}

std::vector<Id> all_supports(const Model& model) {
  std::vector<Id> out;
  for (const auto& support : model.supports) out.push_back(support.node);
  return out;
}

std::vector<Load> deck_load(const std::vector<Id>& bars, double q) {
  std::vector<Load> out;
  for (Id bar : bars) out.push_back(load::BarUniform{bar, LoadFrame::Global, {0.0, 0.0, q}});
  return out;
}

void saves(int etat_count, int save_count, int stations, int girders) {
  const Grillage g = grillage(stations, girders, true);
  std::printf("saves: %d ETATs, %d SAUVERs, %zu DOF, %zu bars\n", etat_count, save_count,
              6 * g.model.nodes.size(), g.model.bars.size());
  run_in_child([&] {
    auto run = ph::PhasageRun::new_with_kernel(std::make_shared<const Model>(g.model),
                                               std::make_shared<const creep::TimeDependentConcrete>(concrete_law()),
                                               ph::OneShotKernel{}, 28.0);
    const std::vector<Id> bars = all_bars(g.model);
    run.run({ev::Activate{bars, all_supports(g.model)}, ev::Charg{deck_load(bars, -40.0)}});
    const int every = std::max(1, etat_count / std::max(1, save_count));
    double etat_time = 0.0, save_time = 0.0, last_save = 0.0;
    for (int e = 1; e <= etat_count; ++e) {
      auto t = Clock::now();
      run.apply(ev::Etat{"etat " + std::to_string(e)});
      etat_time += seconds_since(t);
      if (e % every != 0) continue;
      t = Clock::now();
      run.apply(ev::Sauver{"save " + std::to_string(e)});
      last_save = seconds_since(t);
      save_time += last_save;
    }
    const auto t = Clock::now();
    const ph::PhasageResult result = std::move(run).into_result();
    std::printf("   ETATs %8.3f s (%6.2f ms each)  SAUVERs %8.3f s (last %6.3f s)  into_result %6.3f s  %zu snapshots\n",
                etat_time, 1e3 * etat_time / etat_count, save_time, last_save, seconds_since(t),
                result.snapshots.size());
  });
}

void variants(int branch_count, int stations, int girders) {
  const Grillage g = grillage(stations, girders, true);
  std::vector<Id> first, rest;
  for (int s = 0; s < stations; ++s) {
    auto& to = s <= stations / 2 ? first : rest;
    to.insert(to.end(), g.girder_bars[s].begin(), g.girder_bars[s].end());
    to.insert(to.end(), g.cross_bars[s].begin(), g.cross_bars[s].end());
  }
  const std::vector<ph::PhaseEvent> prefix = {ev::Activate{first, all_supports(g.model)},
                                              ev::Charg{deck_load(first, -40.0)}, ev::Etat{"prefix"}};
  std::vector<std::vector<ph::PhaseEvent>> branches;
  for (int b = 0; b < branch_count; ++b) {
    branches.push_back({ev::Activate{rest, {}}, ev::Charg{deck_load(rest, -10.0 * (b + 1))}, ev::Date{60.0 + b},
                        ev::Etat{"branch"}});
  }
  std::printf("variants: %d branches, %zu DOF, %zu bars, %d threads available\n", branch_count,
              6 * g.model.nodes.size(), g.model.bars.size(), tbb::info::default_concurrency());
  const auto solve = [&](int threads, double& seconds) {
    tbb::global_control cap(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(threads));
    const auto t = Clock::now();
    auto out = ph::solve_phasage_variants(g.model, concrete_law(), 28.0, prefix, branches);
    seconds = seconds_since(t);
    return out;
  };
  double serial = 0.0, parallel = 0.0;
  const auto one = solve(1, serial);
  const auto all = solve(tbb::info::default_concurrency(), parallel);
  bool identical = one.size() == all.size();
  for (std::size_t i = 0; identical && i < one.size(); ++i)
    identical = one[i].acc == all[i].acc && one[i].etats == all[i].etats && one[i].ledgers == all[i].ledgers;
  std::printf("   1 thread %8.3f s  all threads %8.3f s  speed-up %5.2f  bit-identical %s\n", serial, parallel,
              serial / parallel, identical ? "yes" : "NO");
}

void fingerprint(int nodes) {
  const int girders = 4;
  const Grillage g = grillage(std::max(2, nodes / girders), girders);
  const auto t = Clock::now();
  const std::uint64_t h = brq_analysis::tangent::model_fingerprint(g.model);
  std::printf("fingerprint: %zu nodes, %zu bars: %8.3f s (0x%016llx)\n", g.model.nodes.size(), g.model.bars.size(),
              seconds_since(t), static_cast<unsigned long long>(h));
}

int arg_or(int argc, char** argv, int i, int fallback) { return argc > i ? std::atoi(argv[i]) : fallback; }

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "both";
  if (what == "timeline" || what == "both") timeline(arg_or(argc, argv, 2, 200), arg_or(argc, argv, 3, 8));
  if (what == "dates" || what == "both") dates(arg_or(argc, argv, 2, 200), arg_or(argc, argv, 3, 715), arg_or(argc, argv, 4, 4));
  if (what == "saves") {
    saves(arg_or(argc, argv, 2, 300), arg_or(argc, argv, 3, 10), arg_or(argc, argv, 4, 417), arg_or(argc, argv, 5, 4));
  }
  if (what == "variants") variants(arg_or(argc, argv, 2, 8), arg_or(argc, argv, 3, 417), arg_or(argc, argv, 4, 4));
  if (what == "fingerprint") fingerprint(arg_or(argc, argv, 2, 100000));
  return 0;
}
