// Timing of typed effort and node envelopes, and of the linear combination and pointwise envelope
// of cases: 10,000 bars and nodes, 50 load cases.
//
// Built by `make bench`; run build-bench/bench/envelope_bench.
#include "brq_analysis/results/static_results.hpp"
#include "brq_analysis/envelope/typed_envelope.hpp"

#include "brq_model/model.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// kBars sets both the bar count and the node count.
constexpr std::size_t kBars = 10000;
constexpr std::size_t kCases = 50;

brq_analysis::StaticResults make_results() {
  brq_model::Model model;
  // Only node ids 1 to kBars are filled in, and each position is left default.
  for (std::size_t n = 0; n < kBars; ++n) model.nodes.push_back({static_cast<std::int64_t>(n + 1), {}});
  std::vector<brq_analysis::CaseResult> cases(kCases);
  for (std::size_t c = 0; c < kCases; ++c) {
    cases[c].case_id = static_cast<std::int64_t>(c + 1);
    // Each case gets six values per node. Reactions stay zero, and displacements follow sin(0.001
    // i + c), so every case differs from the others.
    cases[c].u_full.resize(6 * kBars);
    cases[c].reactions.resize(6 * kBars);
    for (std::size_t i = 0; i < 6 * kBars; ++i) cases[c].u_full[i] = std::sin(0.001 * i + c);
    cases[c].bar_forces.resize(kBars);
    for (std::size_t b = 0; b < kBars; ++b) {
      cases[c].bar_forces[b].bar = static_cast<std::int64_t>(b + 1);
      // Each bar gets twelve local end forces, shifted by 0.3 per case.
      for (std::size_t k = 0; k < 12; ++k) cases[c].bar_forces[b].f_local[k] = std::cos(0.01 * b + 0.3 * c + k);
    }
  }
  return brq_analysis::StaticResults::from_snapshots(model, std::move(cases));
}

// Runs f five times and returns the smallest wall time in milliseconds. Any side effect of f
// therefore happens all five times.
template <class F>
double best_ms(F&& f) {
  double best = 1e300;
  for (int run = 0; run < 5; ++run) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  return best;
}

}  // namespace

int main() {
  using namespace brq_analysis;
  const StaticResults results = make_results();
  for (EnvelopeKind kind : {EnvelopeKind::Env, EnvelopeKind::Comb}) {
    EnvelopeSpec effort{1, kind, {}, {Privileged::Family::Effort, 4}, std::nullopt};
    for (std::size_t c = 0; c < kCases; ++c)
      effort.terms.push_back({ResultRef{ResultKind::Case, static_cast<std::int64_t>(c + 1)}, 0.9, 1.35});
    // The node spec copies the fifty case terms and changes only the privileged family.
    EnvelopeSpec node = effort;
    node.privileged = {Privileged::Family::Depla, 2};
    // The count sums five effort evaluations and five node evaluations for this kind.
    std::size_t entries = 0;
    const double effort_ms = best_ms([&] { entries += eval_effort_envelope(results, effort)->entries.size(); });
    const double node_ms = best_ms([&] { entries += eval_node_envelope(results, node)->entries.size(); });
    std::printf("%s: effort envelope %zu bars x %zu sources %.2f ms, node envelope %.2f ms (%zu entries)\n",
                kind == EnvelopeKind::Env ? "env " : "comb", kBars, kCases, effort_ms, node_ms, entries);
  }
  Combination all;
  // Case index c is zero-based with factor 1.35 - 0.01c, so c = 0 gets 1.35 and c = 49 gets 0.86.
  for (std::size_t c = 0; c < kCases; ++c) all.push_back({c, 1.35 - 0.01 * static_cast<double>(c)});
  std::vector<Combination> singles;
  // Each combination has a single term with factor 1.5, so the envelope is taken over fifty scaled
  // cases.
  for (std::size_t c = 0; c < kCases; ++c) singles.push_back({{c, 1.5}});
  std::size_t cases = 0;
  const double combine_ms = best_ms([&] { cases += results.combination(all)->cases.size(); });
  const double envelope_ms = best_ms([&] { cases += results.envelope(singles)->cases.size(); });
  std::printf("combination of %zu cases %.2f ms, envelope of %zu one-term combinations %.2f ms (%zu cases)\n", kCases,
              combine_ms, kCases, envelope_ms, cases);
}
