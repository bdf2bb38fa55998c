// The symbolic analysis and numeric LLᵀ of assembled frame stiffness matrices, step by step: AMD on
// the full graph (the solver's ordering) against AMD on the graph of column groups of identical
// pattern (group_ordering.hpp), with fill, flops and supernode widths; the library's numeric step
// in both layouts against the solver's own left-looking kernel (LLᵀ, which must reproduce the
// library's supernodal bits, and LDLᵀ), each rate against a dense Cholesky at one thread; and how
// far the solutions of the first load case lie apart. FACTOR_ONLY=<count> repeats the solver's
// whole factorisation instead (for a profiler).
//
// Usage: factor_bench_frames [models...]  grillage6 (104k DOF), grillage58 (1M DOF), bridge
// (static_bench's bridge frame, ~200k DOF: offsets, releases, springs, bearings), dense (the dense
// rate alone), refactor6 (grillage6 refactorised 20 times on one analysis, LDLᵀ and LLᵀ, on 1, 2
// and 8 threads: best of three per refactorisation and a hash of the factor bits, which must agree
// over the thread counts; FACTOR_THREADS=<count> runs that count alone, FACTOR_PLAN_ONLY=1 prints
// how the numeric step splits the tree and stops; FACTOR_NUMERIC_BEST=<runs> then times the numeric
// step alone, one and eight threads in turns), refactor58 (the same on grillage58), refactor-building10k and
// refactor-building104k (the same on nonlinear_bench's building). Default:
// dense grillage6 bridge.
#include <tbb/global_control.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bit_hash.hpp"
#include "bridge_frame.hpp"
#include "building_frame.hpp"
#include "grillage_deck.hpp"
#include "brq_assembly/global_matrices.hpp"
#include "brq_assembly/load_vectors.hpp"
#include "brq_assembly/springs.hpp"
#include "brq_model/validate.hpp"
#include "brq_solver/blas.hpp"
#include "brq_solver/sparse_cholesky.hpp"
#include "brq_solver/sparse_ldlt.hpp"
#include "cholmod_session.hpp"
#include "group_ordering.hpp"
#include "max_residual.hpp"
#include "numeric_kernels.hpp"
#include "permuted_triangle.hpp"
#include "symbolic_structure.hpp"

extern "C" void dpotrf_(const char* uplo, const int* n, double* a, const int* lda, int* info);

namespace {

using namespace brq_solver::detail;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Best of three dpotrf runs on an n x n diagonally dominant matrix, in Gflop/s (n^3 / 3 flop).
double dense_rate(int n) {
  std::vector<double> a0(std::size_t(n) * n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) a0[i + std::size_t(j) * n] = i == j ? n : 1.0 / (1.0 + std::abs(i - j));
  double best = 1e30;
  for (int run = 0; run < 3; ++run) {
    std::vector<double> a = a0;
    int info = 0;
    const auto t0 = Clock::now();
    dpotrf_("L", &n, a.data(), &n, &info);
    best = std::min(best, seconds_since(t0));
  }
  return double(n) * n * n / 3.0 / best / 1e9;
}

// The stiffness of a model and the right-hand side of its first load case.
struct System {
  brq_solver::CscMatrix k;
  std::vector<double> rhs;
};

System assemble(const brq_model::Model& model) {
  const brq_model::Index index = brq_model::validate(model);
  const auto dofs = brq_assembly::DofMap::build(model, index);
  const auto rotations = brq_assembly::node_rotations(model, index);
  const auto bars = brq_assembly::bar_kinematics(model, index, rotations);
  const auto springs = brq_assembly::elastic_springs(model, index);
  System system{brq_assembly::assemble_stiffness(bars, dofs, springs), {}};
  system.rhs = brq_assembly::assemble_loads(model.load_cases.at(0), index, bars, dofs, rotations).rhs;
  return system;
}

struct Analysis {
  FactorPtr l;
  double order = 0, rest = 0, numeric = 0, lnz = 0, flops = 0;
  std::size_t supernodes = 0;
};

void numeric(const char* name, Analysis& r, cholmod_sparse& view, cholmod_common* cc, double dense) {
  r.lnz = cc->lnz;
  r.flops = cc->fl;
  r.supernodes = std::size_t(r.l->nsuper);
  r.numeric = 1e30;
  for (int run = 0; run < 3; ++run) {  // best of three; the first pays for fresh pages
    const auto t0 = Clock::now();
    cholmod_l_factorize(&view, r.l.get(), cc);
    r.numeric = std::min(r.numeric, seconds_since(t0));
  }
  const double n = double(view.nrow);
  std::printf("  %-12s ordering %7.4f s  rest of analysis %7.4f s  numeric %7.4f s  nnz(L) %.4g  %.4g flop  "
              "%5.2f Gflop/s (%.0f%% of dense)  supernodes %zu (%.2f columns each)\n",
              name, r.order, r.rest, r.numeric, r.lnz, r.flops, r.flops / r.numeric / 1e9,
              100.0 * r.flops / r.numeric / 1e9 / dense, r.supernodes, n / double(r.supernodes));
}

std::vector<double> solve(Analysis& r, cholmod_common* cc, std::vector<double> b) {
  const std::size_t n = b.size();
  cholmod_dense bd{};
  bd.nrow = n;
  bd.ncol = 1;
  bd.nzmax = n;
  bd.d = n;
  bd.x = b.data();
  bd.xtype = CHOLMOD_REAL;
  bd.dtype = CHOLMOD_DOUBLE;
  cholmod_dense* x = cholmod_l_solve(CHOLMOD_A, r.l.get(), &bd, cc);
  const auto* xv = static_cast<const double*>(x->x);
  std::vector<double> out(xv, xv + n);
  cholmod_l_free_dense(&x, cc);
  return out;
}

void compare(const std::string& label, const System& system, double dense) {
  const brq_solver::CscMatrix& a = system.k;
  std::printf("%s: n = %zu, nnz(K) = %zu\n", label.c_str(), a.n, a.rowind.size());
  CholmodSession session(CholmodSession::LayoutChoice::ForceSupernodal);
  cholmod_common* cc = session.get();

  auto t0 = Clock::now();
  const PermutedTriangle upper = summed_upper(a);
  const double t_upper = seconds_since(t0);
  cholmod_sparse view = upper_view(upper, a.n);

  Analysis plain{FactorPtr(nullptr, FactorDeleter{cc})};
  std::vector<Index> perm(a.n);
  t0 = Clock::now();
  cholmod_l_amd(&view, nullptr, 0, perm.data(), cc);
  plain.order = seconds_since(t0);
  t0 = Clock::now();
  plain.l.reset(cholmod_l_analyze(&view, cc));
  plain.rest = seconds_since(t0) - plain.order;

  Analysis grouped{FactorPtr(nullptr, FactorDeleter{cc})};
  t0 = Clock::now();
  const std::vector<Index> starts = pattern_group_starts(upper, a.n);
  const double t_groups = seconds_since(t0);
  t0 = Clock::now();
  perm = group_amd_permutation(upper, a.n, cc);
  grouped.order = seconds_since(t0);
  t0 = Clock::now();
  grouped.l = analyze_on_group_ordering(upper, view, cc);
  grouped.rest = seconds_since(t0) - grouped.order;
  t0 = Clock::now();
  const auto structure = structure_of(*grouped.l);
  const double t_copy = seconds_since(t0);
  std::printf("  upper triangle copy %.4f s; %zu column groups (%.2f columns each), found in %.4f s; "
              "copy of the analysis %.4f s\n",
              t_upper, starts.size() - 1, double(a.n) / double(starts.size() - 1), t_groups, t_copy);

  if (const char* repeat = std::getenv("FACTOR_ONLY")) {  // for a profiler
    for (int k = 0; k < std::atoi(repeat); ++k) (void)brq_solver::SparseCholesky::factor(a);
    return;
  }
  numeric("AMD", plain, view, cc, dense);
  numeric("group AMD", grouped, view, cc, dense);
  const std::vector<double> x_plain = solve(plain, cc, system.rhs);
  const std::vector<double> x_grouped = solve(grouped, cc, system.rhs);
  double diff = 0.0, scale = 0.0;
  for (std::size_t i = 0; i < a.n; ++i) {
    diff = std::max(diff, std::abs(x_plain[i] - x_grouped[i]));
    scale = std::max(scale, std::abs(x_plain[i]));
  }
  std::printf("  solutions differ by %.2e of the largest\n", diff / scale);

  // The library's numeric step in its two layouts, for comparison (the solver no longer uses it).
  for (const bool supernodal : {false, true}) {
    cc->supernodal = supernodal ? CHOLMOD_SUPERNODAL : CHOLMOD_SIMPLICIAL;
    cc->final_ll = 1;
    Analysis r{FactorPtr(nullptr, FactorDeleter{cc})};
    t0 = Clock::now();
    r.l.reset(cholmod_l_analyze(&view, cc));
    r.rest = seconds_since(t0);
    numeric(supernodal ? "supernodal" : "simplicial", r, view, cc, dense);
    const std::vector<double> x_layout = solve(r, cc, system.rhs);
    double d = 0.0;
    for (std::size_t i = 0; i < a.n; ++i) d = std::max(d, std::abs(x_plain[i] - x_layout[i]));
    std::printf("    its solution differs from the AMD one by %.2e of the largest\n", d / scale);
  }

  t0 = Clock::now();
  auto factor = brq_solver::SparseCholesky::factor(a);
  std::printf("  SparseCholesky::factor (analysis + own numeric) %.4f s%s\n", seconds_since(t0),
              factor ? "" : " FAILED");
  if (!factor) return;
  std::vector<double> x = system.rhs;
  brq_solver::SparseCholesky::solve_in_place(factor.value(), {x.data(), a.n, 1});
  diff = 0.0;
  for (std::size_t i = 0; i < a.n; ++i) diff = std::max(diff, std::abs(x_plain[i] - x[i]));
  std::printf("  its solution differs from the AMD one by %.2e of the largest; residuals %.1e (library) and "
              "%.1e (own)\n",
              diff / scale, brq_bench::max_residual(a, x_plain, system.rhs),
              brq_bench::max_residual(a, x, system.rhs));

  const SymbolicStructure& s = factor.value().symbolic->structure();
  if (plain.l->is_super && std::size_t(plain.l->xsize) == s.stored) {  // same analysis, same layout
    const auto* lx = static_cast<const double*>(plain.l->x);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < s.stored; ++i) differing += lx[i] != factor.value().values[i];
    std::printf("  factor values differing from the library's: %zu of %zu\n", differing, s.stored);
  }
  std::vector<double> values(s.stored);
  for (const auto kind : {FactorKind::Cholesky, FactorKind::Ldlt}) {
    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
      t0 = Clock::now();
      (void)supernodal_numeric(values, s, permuted_triangle(a, s.inv_perm, Triangle::Lower), kind);
      best = std::min(best, seconds_since(t0));
    }
    std::printf("  own %s numeric (permuted copy included) %.4f s  %5.2f Gflop/s (%.0f%% of dense)\n",
                kind == FactorKind::Cholesky ? "LLT " : "LDLT", best, plain.flops / best / 1e9,
                100.0 * plain.flops / best / 1e9 / dense);
  }
}

// How the numeric step splits the supernodal tree: its small subtrees, the estimated work, and the
// longest chain of work that the sweep of the small subtrees (one after the other) and the
// supernodes above them leave (work / chain bounds the speed-up of any thread count).
void print_schedule(const SymbolicStructure& s) {
  const SupernodalPlan& plan = s.plan;
  const std::size_t nsuper = s.supernode_count();
  // own: a supernode's work; spread: the same with the updates of a climbed supernode shared by
  // eight threads (as its batches are), for the chain of the climbed supernodes.
  std::vector<double> chain(nsuper, 0.0), own(nsuper), spread_chain(nsuper, 0.0);
  std::vector<char> in_task(nsuper, 0);
  double total = 0.0, longest = 0.0, in_tasks = 0.0;
  for (std::size_t sn = 0; sn < nsuper; ++sn) total += own[sn] = supernode_work(s, plan, sn);
  for (std::size_t t = 0; t + 1 < plan.task_start.size(); ++t) {
    double work = 0.0;
    for (Index m = plan.task_start[t]; m < plan.task_start[t + 1]; ++m) {
      const std::size_t sn = std::size_t(plan.task_members[std::size_t(m)]);
      work += own[sn];
      in_task[sn] = 1;
    }
    in_tasks += work;  // the sweep's time when this subtree is done
    const std::size_t top = std::size_t(plan.task_members[std::size_t(plan.task_start[t + 1] - 1)]);
    chain[top] = spread_chain[top] = in_tasks;
  }
  double spread_longest = 0.0;
  for (std::size_t sn = 0; sn < nsuper; ++sn) {
    if (!in_task[sn]) {
      double updates = 0.0;
      for (Index u = plan.update_start[sn]; u < plan.update_start[sn + 1]; ++u) {
        const SupernodalPlan::Update& up = plan.updates[std::size_t(u)];
        updates += double(s.row_start[up.from + 1] - s.row_start[up.from] - up.first) * double(up.end - up.first) *
                   double(s.super_first[up.from + 1] - s.super_first[up.from]);
      }
      chain[sn] += own[sn];
      spread_chain[sn] += own[sn] - updates + updates / 8.0;
    }
    longest = std::max(longest, chain[sn]);
    spread_longest = std::max(spread_longest, spread_chain[sn]);
    if (plan.parent[sn] >= 0 && (!in_task[sn] || chain[sn] > 0.0) && !in_task[std::size_t(plan.parent[sn])]) {
      double& up = chain[std::size_t(plan.parent[sn])];
      up = std::max(up, chain[sn]);
      double& spread_up = spread_chain[std::size_t(plan.parent[sn])];
      spread_up = std::max(spread_up, spread_chain[sn]);
    }
  }
  std::printf("  supernodal tree: %zu supernodes, %zu small subtrees swept by one thread (%zu supernodes, %.0f%% of the work), "
              "work %.3g, longest chain %.3g: speed-up bound %.2f (%.2f with the updates of climbed supernodes on 8 "
              "threads)\n",
              nsuper, plan.task_start.size() - 1, plan.task_members.size(), 100.0 * in_tasks / total, total, longest,
              total / longest, total / spread_longest);
}

// The supernodal numeric step alone (its permuted copy made once), LLᵀ and LDLᵀ on the Cholesky
// analysis, one and eight threads taking turns so that both meet the same machine load: best of
// `runs` each, and the hash of the bits.
void numeric_alone(const brq_solver::CscMatrix& a, const SymbolicStructure& s, int runs) {
  const PermutedTriangle lower = permuted_triangle(a, s.inv_perm, Triangle::Lower);
  std::vector<double> values(s.stored);
  for (const auto kind : {FactorKind::Cholesky, FactorKind::Ldlt}) {
    double best[2] = {1e30, 1e30};
    std::uint64_t hash[2] = {0, 0};
    for (int run = 0; run < runs; ++run) {
      for (const int which : {0, 1}) {
        const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, which == 0 ? 1 : 8);
        const auto t0 = Clock::now();
        (void)supernodal_numeric(values, s, lower, kind);
        best[which] = std::min(best[which], seconds_since(t0));
        hash[which] = brq_bench::hash_doubles(values);
      }
    }
    std::printf("  numeric %s alone, best of %d: 1 thread %.4f s, 8 threads %.4f s (%.2fx); hashes %016llx %016llx\n",
                kind == FactorKind::Cholesky ? "LLT " : "LDLT", runs, best[0], best[1], best[0] / best[1],
                static_cast<unsigned long long>(hash[0]), static_cast<unsigned long long>(hash[1]));
  }
}

// Refactorisations on one symbolic analysis, as a Newton or P-Delta iteration makes them: LDLᵀ
// through SparseLdlt::refactor, LLᵀ through the numeric step on the Cholesky analysis.
void refactorisations(const std::string& label, const brq_solver::CscMatrix& a) {
  constexpr int kRepeats = 20;
  if (std::getenv("FACTOR_PLAN_ONLY")) {
    const auto llt = brq_solver::SparseCholesky::factor(a);
    if (!llt) return;
    print_schedule(llt.value().symbolic->structure());
    if (const char* best_of = std::getenv("FACTOR_NUMERIC_BEST"))
      numeric_alone(a, llt.value().symbolic->structure(), std::max(1, std::atoi(best_of)));
    return;
  }
  const auto ldlt_symbolic = brq_solver::SparseLdlt::symbolic(a);
  auto ldlt = brq_solver::SparseLdlt::factor_with_symbolic(ldlt_symbolic.value(), a);
  const auto llt = brq_solver::SparseCholesky::factor(a);
  if (!ldlt || !llt) {
    std::printf("%s: factorisation failed\n", label.c_str());
    return;
  }
  const SymbolicStructure& s = llt.value().symbolic->structure();
  std::vector<double> values(s.stored);
  std::printf("%s: n = %zu, %d refactorisations per run, best of 3\n", label.c_str(), a.n, kRepeats);
  print_schedule(s);
  std::printf("  %-8s %12s %12s  %-16s %-16s\n", "threads", "LDLT s/each", "LLT s/each", "LDLT hash", "LLT hash");
  std::vector<std::size_t> counts = {1, 2, 8};
  if (const char* only = std::getenv("FACTOR_THREADS")) counts = {std::size_t(std::max(1, std::atoi(only)))};
  for (const std::size_t threads : counts) {
    const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    double best_ldlt = 1e30, best_llt = 1e30;
    for (int run = 0; run < 3; ++run) {
      auto t0 = Clock::now();
      for (int k = 0; k < kRepeats; ++k) (void)brq_solver::SparseLdlt::refactor(ldlt.value(), ldlt_symbolic.value(), a);
      best_ldlt = std::min(best_ldlt, seconds_since(t0) / kRepeats);
      t0 = Clock::now();
      for (int k = 0; k < kRepeats; ++k)
        (void)supernodal_numeric(values, s, permuted_triangle(a, s.inv_perm, Triangle::Lower), FactorKind::Cholesky);
      best_llt = std::min(best_llt, seconds_since(t0) / kRepeats);
    }
    std::printf("  %-8zu %12.4f %12.4f  %016llx %016llx\n", threads, best_ldlt, best_llt,
                static_cast<unsigned long long>(brq_bench::hash_doubles(ldlt.value().values)),
                static_cast<unsigned long long>(brq_bench::hash_doubles(values)));
  }
  if (const char* best_of = std::getenv("FACTOR_NUMERIC_BEST")) numeric_alone(a, s, std::max(1, std::atoi(best_of)));
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (!brq_solver::init_blas()) std::printf("warning: sequential BLAS build\n");
  brq_solver::detail::keep_openmp_on_the_calling_thread();  // it times CHOLMOD's numeric step too
  std::vector<std::string> models;
  for (int i = 1; i < argc; ++i) models.emplace_back(argv[i]);
  if (models.empty()) models = {"dense", "grillage6", "bridge"};
  const double dense = dense_rate(2000);
  std::printf("dense Cholesky 2000 x 2000, one thread: %.2f Gflop/s\n", dense);
  for (const std::string& name : models) {
    if (name == "dense") continue;
    if (name == "refactor6" || name == "refactor58") {
      brq_bench::GrillageShape shape;
      shape.spans = name == "refactor6" ? 6 : 58;
      refactorisations(name, assemble(brq_bench::generate_grillage(shape, 1)).k);
      continue;
    }
    if (name == "refactor-building10k" || name == "refactor-building104k") {
      refactorisations(name, assemble(brq_bench::building(name == "refactor-building10k" ? 1e4 : 1.04e5)).k);
      continue;
    }
    if (name == "grillage6" || name == "grillage58") {
      brq_bench::GrillageShape shape;
      shape.spans = name == "grillage6" ? 6 : 58;
      compare(name, assemble(brq_bench::generate_grillage(shape, 1)), dense);
    } else if (name == "bridge") {
      brq_bench::BridgeShape base;
      const auto shape = brq_bench::shape_for(200000.0, base);
      compare(name, assemble(brq_bench::deck_loaded_bridge(shape)), dense);
    } else {
      std::printf("unknown model %s (dense, grillage6, grillage58, bridge)\n", name.c_str());
    }
  }
  return 0;
}
