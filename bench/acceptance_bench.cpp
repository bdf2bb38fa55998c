// Cost of accepting a linear solve against the numeric factorisation it follows, on 3-D frame grids
// clamped along one edge (2 m x 1.5 m bays), from 10k to 1.3M unknowns: the greedy forward pass
// the factorisation makes for the condition estimate, the back substitution and norm that finish
// it, and the acceptance test of one solved case (scaled backward error; no refinement needed).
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

#include <tbb/global_control.h>
#include <tbb/info.h>

#include "brq_assembly/global_matrices.hpp"
#include "brq_assembly/springs.hpp"
#include "brq_model/builder.hpp"
#include "brq_model/validate.hpp"
#include "brq_solver/blas.hpp"
#include "brq_solver/sparse_cholesky.hpp"
#include "condition_estimate.hpp"
#include "static/residual_gate.hpp"
#include "numeric_kernels.hpp"
#include "permuted_triangle.hpp"
#include "symbolic_structure.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Best of `runs` timings of f.
template <typename F>
double best_of(int runs, F&& f) {
  double best = 1e30;
  for (int r = 0; r < runs; ++r) {
    const auto t0 = Clock::now();
    f();
    best = std::min(best, seconds_since(t0));
  }
  return best;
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

brq_solver::CscMatrix stiffness(const brq_model::Model& model) {
  const brq_model::Index index = brq_model::validate(model);
  const auto dofs = brq_assembly::DofMap::build(model, index);
  const auto rotations = brq_assembly::node_rotations(model, index);
  const auto bars = brq_assembly::bar_kinematics(model, index, rotations);
  const auto springs = brq_assembly::elastic_springs(model, index);
  return brq_assembly::assemble_stiffness(bars, dofs, springs);
}

void run(double target) {
  using namespace brq_solver::detail;
  const Grid g = grid_for(target);
  const brq_solver::CscMatrix k = stiffness(grid_model(g));
  auto factor = brq_solver::SparseCholesky::factor(k);
  if (!factor) {
    std::printf("%d x %d: %s\n", g.along, g.across, factor.error().what());
    return;
  }
  const SymbolicStructure& s = factor.value().symbolic->structure();
  const PermutedTriangle lower = permuted_triangle(k, s.inv_perm, Triangle::Lower);
  const PermutedTriangle upper = summed_upper(k);
  std::vector<double> values(s.stored);
  GreedyForward greedy(s);
  // The numeric step alone and with the greedy forward pass, in turns so that both meet the same
  // machine load, then the back substitution and the norm that finish the estimate: the best of
  // as many turns as fit in about two seconds (at least five), which on a busy machine is the
  // nearest to the time of a quiet one.
  double plain = 1e30, with_greedy = 1e30, finish = 1e30;
  double estimate = 0.0;
  const auto t0 = Clock::now();
  for (int run = 0; run < 5 || (seconds_since(t0) < 2.0 && run < 200); ++run) {
    plain = std::min(plain, best_of(1, [&] { (void)supernodal_numeric(values, s, lower, FactorKind::Cholesky); }));
    with_greedy = std::min(
        with_greedy, best_of(1, [&] { (void)supernodal_numeric(values, s, lower, FactorKind::Cholesky, &greedy); }));
    finish = std::min(finish, best_of(1, [&] { estimate = condition_from_greedy(s, values, upper, k, greedy.y); }));
  }
  // The acceptance test of one solved case: a unit load at every node of the free edge.
  std::vector<std::vector<double>> loads(1, std::vector<double>(k.n, 0.0));
  for (int j = 0; j < g.across; ++j) loads[0][k.n - 6 * std::size_t(g.across - j) + 2] = -1e4;
  brq_analysis::SolutionMatrix u = brq_analysis::load_columns(k.n, 1, loads);
  brq_solver::SparseCholesky::solve_in_place(factor.value(), {u.values.data(), k.n, 1});
  const std::vector<brq_model::LoadCase> cases = {brq_model::LoadCase{1, std::nullopt, {}}};
  const double gate = best_of(plain < 0.1 ? 50 : 5, [&] {
    brq_analysis::SolutionMatrix v = u;
    brq_analysis::detail::gate_residuals(k, factor.value(), cases, 1, loads, v);
  });
  const double test = with_greedy - plain + finish + gate;
  std::printf("%4d x %3d nodes, %8zu unknowns: numeric %.4f s, greedy forward +%.4f s, back substitution and norm "
              "%.4f s, gate of one case %.4f s: test %.4f s = %.1f%% of the numeric step (kappa %.3g)\n",
              g.along, g.across, std::size_t(k.n), plain, with_greedy - plain, finish, gate, test, 100.0 * test / plain,
              estimate);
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
  for (const double n : sizes) run(n);
  return 0;
}
