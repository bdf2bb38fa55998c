// Stochastic wind synthesis timing: stations along a deck at the counts given on the command line
// (default 50 200), 500 frequencies, 60,000 steps of 0.05 s, on one thread and on all threads.
// Usage: wind_synthesis_bench [stations...]
#include <sys/resource.h>
#include <tbb/global_control.h>
#include <tbb/info.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "brq_analysis/wind/synthesis.hpp"

namespace {

using namespace brq_analysis::wind;

StochasticWindField deck(std::size_t stations) {
  StochasticWindField f{{}, TurbulenceSpectrum::Kaimal, 10.0, 10.0, 5.0, 500};
  for (std::size_t i = 0; i < stations; ++i)
    f.points.push_back({{0.0, 4.0 * static_cast<double>(i), 30.0}, 30.0, 4.5, 2.2, 170.0, 15.0});
  return f;
}

double run(const StochasticWindField& f, int threads) {
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
  const auto t0 = std::chrono::steady_clock::now();
  const WindHistories h = synthesize_wind(f, 2024, 60000, 0.05);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  std::printf("stations = %4zu  N_f = 500  steps = 60000  threads = %2d  %8.3f s  peak RSS %6.0f MB  u[last][end] = %.17g\n",
              f.points.size(), threads, s, static_cast<double>(ru.ru_maxrss) / 1024.0, h.u.back().back());
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(static_cast<std::size_t>(std::atoi(argv[i])));
  if (counts.empty()) counts = {50, 200};
  const int all = tbb::info::default_concurrency();
  for (std::size_t n : counts) {
    const StochasticWindField f = deck(n);
    run(f, 1);
    run(f, all);
  }
}
