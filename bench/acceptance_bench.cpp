// Cost of accepting a linear solve against the numeric factorisation it follows, on 3-D frame grids
// clamped along one edge (2 m x 1.5 m bays), from 10k to 1.3M unknowns, and on the deck grillage of
// the solver benchmarks (grillage_deck.hpp), whose banded factor is cheap to make beside a pass over
// it. The test has two parts: the condition probe, one more lane of the solve of the loads (counted
// as the difference between the solve of one case with and without it), and the gate of that case
// (its error bound from the scaled residual, the refinement step where the bound asks for one, and
// the condition refusal, which reads the matrix only near its lines).
//
// Each share is of the numeric step's wall time, and in parentheses of its processor time (every
// thread): the factorisation runs on the worker pool, the solve of one case and its gate on one
// thread.
//
// Usage: acceptance_bench [unknowns...]   default: 10k 40k 160k 320k 640k 1.3M
// ACCEPTANCE_THREADS=<count> caps the worker threads (one thread shows the share of the work itself,
// which a busy machine disturbs less than the wall time of a parallel factorisation).
#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <tbb/global_control.h>
#include <tbb/info.h>

#include "grillage_deck.hpp"
#include "brq_assembly/global_matrices.hpp"
#include "brq_assembly/springs.hpp"
#include "brq_model/builder.hpp"
#include "brq_model/validate.hpp"
#include "brq_solver/blas.hpp"
#include "brq_solver/sparse_cholesky.hpp"
#include "static/residual_gate.hpp"
#include "condition_estimate.hpp"
#include "numeric_kernels.hpp"
#include "permuted_triangle.hpp"
#include "symbolic_structure.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Processor time of the process so far (every thread), in seconds.
double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// Wall and processor time of one run.
struct Timing {
  double wall = 1e30;
  double cpu = 1e30;
  void keep_best(const Timing& t) {
    wall = std::min(wall, t.wall);
    cpu = std::min(cpu, t.cpu);
  }
};

template <typename F>
Timing timed(F&& f) {
  const double c0 = cpu_seconds();
  const auto t0 = Clock::now();
  f();
  return {seconds_since(t0), cpu_seconds() - c0};
}

struct Grid {
  int along = 0;   // nodes along x, the first line clamped
  int across = 0;  // nodes along y
};

// The grid whose unknowns come nearest `target`: 6·across·(along − 1), along = 4·across for
// the long ones (as a deck), square up to 320k.
Grid grid_for(double target) {
  Grid g;
  const double ratio = target > 4e5 ? 4.0 : 1.0;
  g.across = std::max(2, int(std::lround(std::sqrt(target / (6.0 * ratio)))));
  g.along = std::max(2, int(std::lround(target / (6.0 * g.across))) + 1);
  return g;
}

brq_model::Model grid_model(const Grid& g) {
  using namespace brq_model;
  ModelBuilder m;
  m.add_material(Material{0, "C35", 3.5e10, 0.2, std::nullopt, 9.81, std::nullopt});
  m.add_section(SectionConstant{Props{.sx = 0.5, .ix = 0.02, .iy = 0.06, .iz = 0.06}});
  const auto node = [&](int i, int j) { return Id(i) * g.across + j + 1; };
  for (int i = 0; i < g.along; ++i)
    for (int j = 0; j < g.across; ++j) m.add_node(2.0 * i, 1.5 * j, 0.0);
  const auto bar = [&](Id a, Id b) {
    Bar x;
    x.n1 = a, x.n2 = b, x.section = 1, x.material = 1;
    m.add_bar(std::move(x));
  };
  for (int i = 0; i < g.along; ++i)
    for (int j = 0; j < g.across; ++j) {
      if (i + 1 < g.along) bar(node(i, j), node(i + 1, j));
      if (j + 1 < g.across) bar(node(i, j), node(i, j + 1));
    }
  for (int j = 0; j < g.across; ++j)
    m.add_support(Support{node(0, j), {true, true, true, true, true, true}, SupportRigid{}, std::nullopt});
  return m.model;
}

// The deck grillage of the solver benchmarks (grillage_deck.hpp) with about `target` unknowns.
brq_model::Model deck_model(double target) {
  brq_bench::GrillageShape shape;
  const double per_span_unknowns = 6.0 * shape.girders * shape.per_span;
  shape.spans = std::max(1, int(std::lround(target / per_span_unknowns)));
  if (target < per_span_unknowns) shape.per_span = std::max(4, int(std::lround(target / (6.0 * shape.girders))));
  return brq_bench::generate_grillage(shape, 1);
}

brq_solver::CscMatrix stiffness(const brq_model::Model& model) {
  const brq_model::Index index = brq_model::validate(model);
  const auto dofs = brq_assembly::DofMap::build(model, index);
  const auto rotations = brq_assembly::node_rotations(model, index);
  const auto bars = brq_assembly::bar_kinematics(model, index, rotations);
  const auto springs = brq_assembly::elastic_springs(model, index);
  return brq_assembly::assemble_stiffness(bars, dofs, springs);
}

// One row of the table: the numeric step, the parts of the test, their sum against it.
void run(const std::string& label, const brq_solver::CscMatrix& k) {
  using namespace brq_solver::detail;
  auto factored = brq_solver::SparseCholesky::factor(k);
  if (!factored) {
    std::printf("%s: %s\n", label.c_str(), factored.error().what());
    return;
  }
  const brq_solver::CholeskyFactor& factor = factored.value();
  const SymbolicStructure& s = factor.symbolic->structure();
  const PermutedTriangle lower = permuted_triangle(k, s.inv_perm, Triangle::Lower);
  std::vector<double> values(s.stored);
  // The acceptance test of one solved case: a load at every other equation.
  std::vector<std::vector<double>> loads(1, std::vector<double>(k.n, 0.0));
  for (std::size_t i = 0; i < k.n; i += 2) loads[0][i] = -1.0;
  const std::vector<brq_model::LoadCase> cases = {brq_model::LoadCase{1, std::nullopt, {}}};
  brq_analysis::SolutionMatrix u = brq_analysis::load_columns(k.n, 1, loads);
  const brq_solver::ConditionProbe probe = brq_solver::SparseCholesky::solve_and_probe(factor, {u.values.data(), k.n, 1});
  // The numeric step, the solve with and without the probe in turns so that both meet the same
  // machine load, and the gate: the best of as many turns as fit in about two seconds (at least
  // five), which on a busy machine is the nearest to the time of a quiet one.
  Timing numeric, plain_solve, probed_solve, gate;
  bool refined = false;
  const auto t0 = Clock::now();
  for (int turn = 0; turn < 5 || (seconds_since(t0) < 2.0 && turn < 200); ++turn) {
    numeric.keep_best(timed([&] { (void)supernodal_numeric(values, s, lower, FactorKind::Cholesky); }));
    brq_analysis::SolutionMatrix v = brq_analysis::load_columns(k.n, 1, loads);
    plain_solve.keep_best(timed([&] { brq_solver::SparseCholesky::solve_in_place(factor, {v.values.data(), k.n, 1}); }));
    v = brq_analysis::load_columns(k.n, 1, loads);
    probed_solve.keep_best(timed([&] { (void)brq_solver::SparseCholesky::solve_and_probe(factor, {v.values.data(), k.n, 1}); }));
    v = u;
    gate.keep_best(timed([&] { brq_analysis::detail::gate_residuals(k, factor, cases, 1, loads, v, probe); }));
    refined = v.values != u.values;
  }
  const Timing lane{std::max(0.0, probed_solve.wall - plain_solve.wall), std::max(0.0, probed_solve.cpu - plain_solve.cpu)};
  const auto share = [&](const Timing& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%5.1f%% (%5.1f%%)", 100.0 * t.wall / numeric.wall, 100.0 * t.cpu / numeric.cpu);
    return std::string(text);
  };
  const Timing test{lane.wall + gate.wall, lane.cpu + gate.cpu};
  std::printf("%-18s %8zu unknowns  numeric %7.4f s (cpu %7.4f s)  solve %s  probe lane %s  gate of one case %s%s  "
              "test %s  kappa %.3g\n",
              label.c_str(), std::size_t(k.n), numeric.wall, numeric.cpu, share(plain_solve).c_str(), share(lane).c_str(),
              share(gate).c_str(), refined ? " (refined)" : "", share(test).c_str(), probe.inverse_norm * brq_solver::detail::scaled_norm(k));
}

}  // namespace

int main(int argc, char** argv) {
  brq_solver::init_blas();
  const char* threads = std::getenv("ACCEPTANCE_THREADS");
  const tbb::global_control limit(tbb::global_control::max_allowed_parallelism,
                                  threads ? std::size_t(std::max(1, std::atoi(threads)))
                                          : std::size_t(tbb::info::default_concurrency()));
  std::vector<double> sizes = {1e4, 4e4, 1.6e5, 3.2e5, 6.4e5, 1.3e6};
  if (argc > 1) {
    sizes.clear();
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atof(argv[i]));
  }
  for (const double n : sizes) {
    const Grid g = grid_for(n);
    run(std::to_string(g.along) + " x " + std::to_string(g.across) + " grid", stiffness(grid_model(g)));
  }
  for (const double n : sizes) run("deck grillage", stiffness(deck_model(n)));
  return 0;
}
