// Timing of the geometrically nonlinear analyses.
//
// corot <target DOF>: the bridge frame of bridge_frame.hpp (columns made prismatic, every deck
//   node loaded downward) solved by the co-rotational Newton; per iteration the time of the
//   element evaluation, the tangent build, the refactorisation and the solve, and the number of
//   symbolic analyses (1 expected).
// corot-plain <target DOF>, corot-grillage <spans>: the same split on that bridge without its
//   releases and offsets, and on the deck grillage of grillage_deck.hpp under its dead load lumped
//   at the nodes (the models bench/grillage_compare.py solves beside OpenSeesPy).
// corot-grillage-skew <spans>: that grillage turned 30 degrees in plan, so that no member lies along
//   a global axis and every element is evaluated in its own axes.
// elements-grillage[-skew] <spans> [repeats], elements-plain | elements <target DOF> [repeats]: the
//   element evaluation alone, one thread, into a reused buffer as the solve evaluates (before, a
//   fresh buffer per evaluation added its page faults and zeroing, about 0.9 us per element), at
//   every Newton state of that model's solve: best wall
//   and CPU time per element over `repeats` (default 5), and a hash of every evaluation output
//   and of the assembled tangents. With repeats 0 only the solve runs: the difference of two runs'
//   CPU time or instruction counts (perf stat, or valgrind --tool=callgrind
//   --toggle-collect='brq_analysis::corot::CorotElement::eval*') is the evaluation's cost.
// building <target DOF>: a 3-D building frame (columns clamped at their feet, beams both ways
//   at every floor) under floor loads with a small sway: P-Delta solve, buckling multiplier and
//   ruin load, with factorisation counts and time per probe.
// pdelta <target DOF>: the P-Delta solve alone on that building at 0.2 of its critical load (a
//   multiplier of 2.8, measured on the 10k building), best of three.
// Every run is made with one worker thread and with all cores; it prints whether both gave
// bit-identical results. Exit status 1 when they differ, 2 on bad arguments.
//
// Build: make bench. Usage: nonlinear_bench corot 15000 | corot 240000 | corot-plain 104000 |
//   corot-grillage 6 | corot-grillage-skew 6 | building 60000 | pdelta 104000 | elements-grillage 6 [5] |
//   elements-grillage-skew 6 [5]
#include <tbb/global_control.h>
#include <tbb/info.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bit_hash.hpp"
#include "bridge_frame.hpp"
#include "building_frame.hpp"
#include "grillage_deck.hpp"
#include "brq_analysis/corot/corot_system.hpp"
#include "brq_analysis/nonlinear/pattern_tools.hpp"
#include "brq_analysis/nonlinear/ruin_load.hpp"
#include "brq_analysis/nonlinear/second_order.hpp"
#include "brq_solver/blas.hpp"
#include "brq_solver/sparse_ldlt.hpp"

namespace {

using brq_bench::hash_doubles;

using namespace brq_model;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

constexpr double kSkew = 0.5235987755982988;  // 30 degrees


Model corot_bridge(double target) { return brq_bench::deck_loaded_bridge(brq_bench::shape_for(target)); }

Model plain_bridge(double target) {
  Model m = corot_bridge(target);
  brq_bench::drop_releases_and_offsets(m);
  return m;
}

// The grillage's 25 kN/m girder load lumped at the nodes (half at the two end stations).
Model corot_grillage(int spans) {
  brq_bench::GrillageShape shape;
  shape.spans = spans;
  Model m = brq_bench::generate_grillage(shape, 0);
  LoadCase c{1, "dead", {}};
  const int n_stations = brq_bench::grillage_stations(shape);
  const double dx = shape.span_length / shape.per_span;
  for (int st = 0; st < n_stations; ++st)
    for (int g = 0; g < shape.girders; ++g) {
      const double share = st == 0 || st == n_stations - 1 ? 0.5 : 1.0;
      c.loads.push_back(load::NodalForce{brq_bench::grillage_node(shape, st, g), {0, 0, -25.0 * dx * share, 0, 0, 0}});
    }
  m.load_cases.push_back(c);
  return m;
}

// The model turned by `angle` about the vertical through the origin (the loads are vertical).
Model turned_in_plan(Model m, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  for (Node& node : m.nodes) node.pos = {c * node.pos.x - s * node.pos.y, s * node.pos.x + c * node.pos.y, node.pos.z};
  return m;
}

// Newton iterations by hand on the system's operations, timing each part.
std::uint64_t corot_run(const Model& m, bool print) {
  const auto t_build = Clock::now();
  const auto sys = brq_analysis::corot::CorotSystem::build(m);
  if (print) std::printf("  %zu free DOF, %zu elements, system built in %.3f s\n", sys.n_free, sys.elements.size(), seconds_since(t_build));
  const std::size_t n = sys.n_free;
  std::vector<double> u(n, 0.0), u_full(sys.n_full), f_int(sys.n_full), r(n);
  brq_analysis::nonlinear::FactorSlots slots;
  const brq_solver::SymbolicFactor* last_symbolic = nullptr;
  int symbolic_count = 0;
  for (int it = 0; it < 12; ++it) {
    auto t0 = Clock::now();
    auto ev = std::get<brq_analysis::corot::Evaluations>(sys.eval_all(u, u_full));
    const double t_eval = seconds_since(t0);
    const brq_analysis::corot::ResidualNorms norms = sys.residual(ev, sys.loads.rhs, f_int, r);
    if (print) std::printf("  iteration %d: residual %.3e (reference %.3e)", it, norms.norm, norms.reference);
    if (norms.norm <= brq_analysis::corot::residual_tolerance(norms, 1e-10, 0.0)) {
      if (print) std::printf(" converged; element evaluation %.3f s\n", t_eval);
      break;
    }
    t0 = Clock::now();
    const auto& k = sys.tangent(ev, 1.0, u_full, slots.matrix);
    const double t_tangent = seconds_since(t0);
    t0 = Clock::now();
    if (auto failed = brq_analysis::nonlinear::refactor_kt(slots, k)) {
      std::printf("\n  factorisation failed: %s\n", failed->what());
      return 0;
    }
    const double t_factor = seconds_since(t0);
    if (slots.symbolic->get() != last_symbolic) {
      last_symbolic = slots.symbolic->get();
      ++symbolic_count;
    }
    t0 = Clock::now();
    std::vector<double> du = r;
    brq_solver::SparseLdlt::solve_in_place(*slots.factor, {du.data(), n, 1});
    const double t_solve = seconds_since(t0);
    for (std::size_t i = 0; i < n; ++i) u[i] += du[i];
    if (print)
      std::printf("\n    elements %.3f s, tangent build %.3f s, refactorisation %.3f s, solve %.3f s\n", t_eval, t_tangent,
                  t_factor, t_solve);
  }
  if (print) std::printf("  symbolic analyses: %d\n", symbolic_count);
  sys.expand(u, u_full);
  return hash_doubles(u_full);
}

// CPU time of the process: on a loaded machine it leaves out the time the core served others.
double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void hash_evaluations(const brq_analysis::corot::Evaluations& ev, std::vector<double>& scratch) {
  scratch.clear();
  for (const auto& e : ev) {
    scratch.insert(scratch.end(), e.k_global.begin(), e.k_global.end());
    scratch.insert(scratch.end(), e.f_global.begin(), e.f_global.end());
    scratch.insert(scratch.end(), e.f_local.begin(), e.f_local.end());
    scratch.insert(scratch.end(), e.deformations.begin(), e.deformations.end());
    scratch.push_back(e.axial_rounding);
    scratch.push_back(e.rotation_rounding);
  }
}

// The Newton solve of corot_run, then `repeats` further evaluations of every element at each of its
// states. Returns a hash of every evaluation output and assembled tangent along the solve.
std::uint64_t elements_run(const Model& m, int repeats, bool print) {
  const auto sys = brq_analysis::corot::CorotSystem::build(m);
  const std::size_t n = sys.n_free;
  std::vector<double> u(n, 0.0), u_full(sys.n_full), f_int(sys.n_full), r(n), scratch;
  brq_analysis::nonlinear::FactorSlots slots;
  std::uint64_t h = brq_bench::hash_doubles({});
  double best_total = 0.0, best_cpu_total = 0.0;
  int states = 0;
  brq_analysis::corot::Evaluations again;
  for (int it = 0; it < 12; ++it) {
    auto ev = std::get<brq_analysis::corot::Evaluations>(sys.eval_all(u, u_full));
    ++states;
    hash_evaluations(ev, scratch);
    h = brq_bench::hash_doubles(scratch, h);
    double best = 0.0, best_cpu = 0.0;
    for (int rep = 0; rep < repeats; ++rep) {
      // Into a reused buffer, as the solve evaluates: no fresh pages to fault in and zero.
      const double c0 = cpu_seconds();
      const auto t0 = Clock::now();
      const auto failure = sys.eval_all(u, u_full, again);
      const double t = seconds_since(t0), c = cpu_seconds() - c0;
      if (failure) std::abort();  // the same states evaluated before
      if (rep == 0 || t < best) best = t;
      if (rep == 0 || c < best_cpu) best_cpu = c;
    }
    best_total += best;
    best_cpu_total += best_cpu;
    const brq_analysis::corot::ResidualNorms norms = sys.residual(ev, sys.loads.rhs, f_int, r);
    if (norms.norm <= brq_analysis::corot::residual_tolerance(norms, 1e-10, 0.0)) break;
    const auto& k = sys.tangent(ev, 1.0, u_full, slots.matrix);
    h = brq_bench::hash_doubles(k.values, h);
    if (auto failed = brq_analysis::nonlinear::refactor_kt(slots, k)) {
      std::printf("  factorisation failed: %s\n", failed->what());
      return 0;
    }
    std::vector<double> du = r;
    brq_solver::SparseLdlt::solve_in_place(*slots.factor, {du.data(), n, 1});
    for (std::size_t i = 0; i < n; ++i) u[i] += du[i];
  }
  if (print && repeats > 0) {
    const double per = 1e6 / (static_cast<double>(sys.elements.size()) * states);
    std::printf("  %zu elements, %d states: element evaluation %.3f us per element per state, CPU time %.3f us "
                "(best of %d)\n",
                sys.elements.size(), states, per * best_total, per * best_cpu_total, repeats);
  }
  return h;
}

// The floor loads scaled by s.
Model scaled(Model m, double s) {
  for (brq_model::Load& load : m.load_cases[0].loads)
    for (double& v : std::get<load::NodalForce>(load).values) v *= s;
  return m;
}

std::uint64_t building_run(const Model& m, bool print) {
  using namespace brq_analysis::nonlinear;
  auto t0 = Clock::now();
  const double lambda = buckling_lambda_bisection(m, std::nullopt, 0, SecondOrderOptions{});
  const double t_bis = seconds_since(t0);
  // The probes the bisection makes for this multiplier: λ = 0, doubling from 1, then halving.
  int probes = 1;
  double lo = 0.0, hi = 1.0;
  for (++probes; hi < lambda; ++probes) lo = hi, hi *= 2.0;
  while (hi - lo > 1e-12 * hi) {
    const double mid = 0.5 * (lo + hi);
    if (mid <= lo || mid >= hi) break;
    (mid >= lambda ? hi : lo) = mid;
    ++probes;
  }
  if (print)
    std::printf("  buckling multiplier %.6g: about %d probes (one factorisation each), %.3f s, %.3f s per probe\n", lambda,
                probes, t_bis, t_bis / probes);
  t0 = Clock::now();
  std::uint64_t h = hash_doubles({lambda});
  try {
    const SecondOrderSolution so = solve_second_order(scaled(m, 0.2 * lambda), 0, SecondOrderOptions{});
    const double t_so = seconds_since(t0);
    if (print)
      std::printf("  P-Delta at 0.2 of the critical load: %llu factorisations (one symbolic analysis), %.3f s, %.3f s "
                  "per iteration\n",
                  static_cast<unsigned long long>(so.iterations), t_so, t_so / std::max<double>(1.0, so.iterations));
    h = hash_doubles(so.results.cases.at(0).u_full, h);
  } catch (const std::exception& e) {
    if (print) std::printf("  P-Delta: %s\n", e.what());
  }
  // Few probes: start just below the linear critical multiplier, stop at a 1 % bracket.
  RuinOptions ro;
  ro.lambda_init = 0.9 * lambda;
  ro.lambda_tol_rel = 1e-2;
  t0 = Clock::now();
  try {
    const RuinLoadResult r = ruin_load(m, ro);
    const double t_ruin = seconds_since(t0);
    if (print)
      std::printf("  ruin load [%.6g, %.6g] (%s, lambda_tol_rel 1e-2): %llu probes, %.3f s, %.3f s per probe\n", r.lambda_lower,
                  r.lambda_upper, r.oracle.tag(), static_cast<unsigned long long>(r.probes), t_ruin, t_ruin / r.probes);
    h = hash_doubles(r.state, h);
  } catch (const std::exception& e) {
    if (print) std::printf("  ruin load: %s\n", e.what());
  }
  return h;
}

std::uint64_t pdelta_run(const Model& m, bool print) {
  using namespace brq_analysis::nonlinear;
  const Model loaded = scaled(m, 2.8);
  double best = 1e30;
  std::uint64_t h = 0, iterations = 0;
  for (int run = 0; run < 3; ++run) {
    const auto t0 = Clock::now();
    const SecondOrderSolution so = solve_second_order(loaded, 0, SecondOrderOptions{});
    best = std::min(best, seconds_since(t0));
    iterations = so.iterations;
    h = hash_doubles(so.results.cases.at(0).u_full);
    h = hash_doubles(so.results.cases.at(0).reactions, h);
  }
  if (print)
    std::printf("  P-Delta: %llu iterations, best of 3 %.3f s, %.3f s per iteration\n",
                static_cast<unsigned long long>(iterations), best, best / std::max<double>(1.0, iterations));
  return h;
}

int usage() {
  std::fprintf(stderr,
               "usage: nonlinear_bench corot <target DOF> | corot-plain <target DOF> | corot-grillage[-skew] <spans> | "
               "building <target DOF> | pdelta <target DOF> | elements-grillage[-skew] <spans> [repeats] | "
               "elements-plain <target DOF> [repeats] | elements <target DOF> [repeats]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  std::string what = argv[1];
  const double target = std::atof(argv[2]);
  if (what.starts_with("elements")) {
    const int repeats = argc > 3 ? std::atoi(argv[3]) : 5;
    if (argc > 4 || repeats < 0) return usage();
    what = "corot" + what.substr(8);
    const bool grillage = what == "corot-grillage" || what == "corot-grillage-skew";
    if (what != "corot" && what != "corot-plain" && !grillage) return usage();
    if (!(target >= 1) || (grillage && target > 10000)) return usage();
    brq_solver::init_blas();
    const Model m = what == "corot"            ? corot_bridge(target)
                    : what == "corot-plain"    ? plain_bridge(target)
                    : what == "corot-grillage" ? corot_grillage(static_cast<int>(target))
                                               : turned_in_plan(corot_grillage(static_cast<int>(target)), kSkew);
    tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
    std::printf("evaluation hash %016llx\n", static_cast<unsigned long long>(elements_run(m, repeats, true)));
    return 0;
  }
  if (argc != 3) return usage();
  const bool grillage = what == "corot-grillage" || what == "corot-grillage-skew";
  const bool corot = what == "corot" || what == "corot-plain" || grillage;
  if (!(target > 0) || (!corot && what != "building" && what != "pdelta")) return usage();
  if (grillage && !(target >= 1 && target <= 10000)) return usage();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  brq_solver::init_blas();
  const Model m = what == "corot"            ? corot_bridge(target)
                  : what == "corot-plain"    ? plain_bridge(target)
                  : what == "corot-grillage" ? corot_grillage(static_cast<int>(target))
                  : what == "corot-grillage-skew" ? turned_in_plan(corot_grillage(static_cast<int>(target)), kSkew)
                                                  : brq_bench::building(target);
  auto run = [&](bool print) {
    if (corot) return corot_run(m, print);
    return what == "pdelta" ? pdelta_run(m, print) : building_run(m, print);
  };
  const std::size_t all = static_cast<std::size_t>(tbb::info::default_concurrency());
  std::uint64_t serial = 0, parallel = 0;
  {
    tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
    std::printf("%s, about %.0f DOF, 1 thread:\n", what.c_str(), target);
    serial = run(true);
  }
  {
    tbb::global_control many(tbb::global_control::max_allowed_parallelism, all);
    std::printf("%zu threads:\n", all);
    parallel = run(true);
  }
  std::printf("bit-identical with 1 and %zu threads: %s; result hash %016llx\n", all, serial == parallel ? "yes" : "NO",
              static_cast<unsigned long long>(serial));
  return serial == parallel ? 0 : 1;
}
