// Factorisation benchmark on generated 3-D frame-like stiffness matrices (6 DOF per node, bars
// along the edges of a long block of L x W x H nodes, springs at the base).
//
// Prints, per size: the AMD analysis, the supernodal LLᵀ, the program's own LDLᵀ on the same
// analysis, and a 100-column solve with each factor, with times and flop counts.
// Usage: factor_bench [sizes...]  where a size is 50k, 200k or 1m (default: all three); 1m-block
// (110 x 55 x 28 nodes, factor ~20 GB) and 1m-wide (400 x 20 x 21, factor ~12 GB) are heavier
// shapes of the same size.
//        factor_bench orderings  compares the fill-reducing orderings (AMD, AMD on the graph of column
// groups of identical pattern, METIS, CHOLMOD's nested dissection) and the supernodal and
// simplicial layouts, analysis and numeric LLᵀ timed with their flop counts, on long narrow decks
// (8 nodes wide, like an 8-girder grillage, 104k and 1M DOF) and on compact blocks.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "brq_solver/blas.hpp"
#include "brq_solver/sparse_cholesky.hpp"
#include "brq_solver/sparse_ldlt.hpp"
#include "cholmod_session.hpp"
#include "max_residual.hpp"
#include "group_ordering.hpp"
#include "permuted_triangle.hpp"
#include "symbolic_structure.hpp"

namespace {

using brq_solver::CscMatrix;

struct Grid {
  std::size_t nx, ny, nz;
};

// 12 x 12 bar matrix [K -K; -K K] with K a dense 6 x 6 positive-definite block; summed over bars
// it is positive semi-definite, and the base springs make it definite.
CscMatrix frame_matrix(const Grid& g) {
  const std::size_t nodes = g.nx * g.ny * g.nz;
  const std::size_t n = 6 * nodes;
  auto id = [&](std::size_t i, std::size_t j, std::size_t k) { return i + g.nx * (j + g.ny * k); };
  // Neighbour lists per node (itself plus up to six grid neighbours), sorted.
  std::vector<std::vector<std::size_t>> neighbours(nodes);
  for (std::size_t k = 0; k < g.nz; ++k)
    for (std::size_t j = 0; j < g.ny; ++j)
      for (std::size_t i = 0; i < g.nx; ++i) {
        auto& list = neighbours[id(i, j, k)];
        if (k > 0) list.push_back(id(i, j, k - 1));
        if (j > 0) list.push_back(id(i, j - 1, k));
        if (i > 0) list.push_back(id(i - 1, j, k));
        list.push_back(id(i, j, k));
        if (i + 1 < g.nx) list.push_back(id(i + 1, j, k));
        if (j + 1 < g.ny) list.push_back(id(i, j + 1, k));
        if (k + 1 < g.nz) list.push_back(id(i, j, k + 1));
      }
  auto block = [](int a, int b) { return a == b ? 10.0 : 1.0 / (1.0 + std::abs(a - b)); };
  CscMatrix m;
  m.n = n;
  m.colptr.reserve(n + 1);
  m.colptr.push_back(0);
  for (std::size_t node = 0; node < nodes; ++node) {
    const std::size_t k = node / (g.nx * g.ny);
    const double degree = double(neighbours[node].size() - 1);
    for (int c = 0; c < 6; ++c) {
      for (std::size_t other : neighbours[node]) {
        for (int r = 0; r < 6; ++r) {
          double v = other == node ? degree * block(r, c) : -block(r, c);
          if (other == node && r == c && k == 0) v += 100.0;  // base springs
          m.rowind.push_back(6 * other + std::size_t(r));
          m.values.push_back(v);
        }
      }
      m.colptr.push_back(m.rowind.size());
    }
  }
  return m;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct Counts {
  double factor_flops = 0.0;  // sum over columns of (entries in the column)^2
  double entries = 0.0;
};

Counts count(const brq_solver::SymbolicFactor& symbolic) {
  const auto& s = symbolic.structure();
  Counts c;
  for (std::size_t sn = 0; sn < s.supernode_count(); ++sn) {
    const double ncols = double(s.super_first[sn + 1] - s.super_first[sn]);
    const double nrows = double(s.row_start[sn + 1] - s.row_start[sn]);
    for (double col = 0; col < ncols; ++col) {
      c.factor_flops += (nrows - col) * (nrows - col);
      c.entries += nrows - col;
    }
  }
  return c;
}

void run(const char* label, const Grid& g) {
  using clock = std::chrono::steady_clock;
  const CscMatrix a = frame_matrix(g);
  const std::size_t m = 100;
  std::printf("%s: %zu x %zu x %zu nodes, n = %zu, nnz(K) = %zu\n", label, g.nx, g.ny, g.nz, a.n,
              a.rowind.size());

  auto t0 = clock::now();
  auto analysis = brq_solver::SparseLdlt::symbolic(a);
  const double t_symbolic = seconds_since(t0);
  if (!analysis.ok()) { std::printf("  analysis failed: %s\n", analysis.error().what()); return; }
  // A factor, a 100-column right-hand side and its scratch must fit in half the free memory:
  // the machine is shared, and the kernel kills the largest process when memory runs out.
  const double need = 8.0 * (double(analysis.value()->stored_value_count()) + 3.0 * double(a.n * m));
  const double available = double(sysconf(_SC_AVPHYS_PAGES)) * double(sysconf(_SC_PAGESIZE));
  std::printf("  symbolic (AMD analysis)         %8.3f s  stored values %.3g (%.1f GB for the factor)\n",
              t_symbolic, double(analysis.value()->stored_value_count()),
              8e-9 * double(analysis.value()->stored_value_count()));
  if (need > 0.5 * available) {
    std::printf("  skipped: needs %.1f GB, %.1f GB free\n", need * 1e-9, available * 1e-9);
    return;
  }

  std::vector<double> b(a.n * m);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = std::sin(0.37 * double(i) + 1.0);
  std::vector<double> x = b;
  {  // the LLT factor is released before the LDLT one is built
  t0 = clock::now();
  auto llt = brq_solver::SparseCholesky::factor(a);
  const double t_llt = seconds_since(t0);
  if (!llt.ok()) { std::printf("  LLT failed: %s\n", llt.error().what()); return; }
  const Counts c = count(*llt.value().symbolic);
  std::printf("  LLT analysis + numeric          %8.3f s  nnz(L) %.3g  %.3g flop  %.2f Gflop/s (numeric ~ %.3f s)\n",
              t_llt, c.entries, c.factor_flops, c.factor_flops / std::max(t_llt - t_symbolic, 1e-9) / 1e9,
              t_llt - t_symbolic);

  t0 = clock::now();
  brq_solver::SparseCholesky::solve_in_place(llt.value(), {x.data(), a.n, m});
  const double t_solve = seconds_since(t0);
  std::printf("  LLT solve, %zu columns          %8.3f s  %.3g flop  residual %.1e\n", m, t_solve,
              4.0 * c.entries * double(m), brq_bench::max_residual(a, x, b));
  }

  t0 = clock::now();
  auto ldlt = brq_solver::SparseLdlt::factor_with_symbolic(analysis.value(), a);
  const double t_ldlt = seconds_since(t0);
  if (!ldlt.ok()) { std::printf("  LDLT failed: %s\n", ldlt.error().what()); return; }
  const Counts cl = count(*analysis.value());
  std::printf("  LDLT numeric (own kernel)       %8.3f s  %.3g flop  %.2f Gflop/s\n", t_ldlt,
              cl.factor_flops, cl.factor_flops / t_ldlt / 1e9);
  x = b;
  t0 = clock::now();
  brq_solver::SparseLdlt::solve_in_place(ldlt.value(), {x.data(), a.n, m});
  std::printf("  LDLT solve, %zu columns         %8.3f s  residual %.1e\n", m, seconds_since(t0),
              brq_bench::max_residual(a, x, b));
}

struct Ordering {
  const char* name;
  int method;
};

// One CHOLMOD analysis and numeric LLᵀ with the given ordering and layout.
void run_ordering(const CscMatrix& a, const Ordering& ordering, bool supernodal) {
  using clock = std::chrono::steady_clock;
  using namespace brq_solver::detail;
  CholmodSession session(supernodal ? CholmodSession::LayoutChoice::ForceSupernodal
                                    : CholmodSession::LayoutChoice::Automatic);
  cholmod_common* cc = session.get();
  cc->method[0].ordering = ordering.method;
  if (!supernodal) cc->supernodal = CHOLMOD_SIMPLICIAL;
  cc->final_ll = 1;
  const PermutedTriangle upper = summed_upper(a);
  cholmod_sparse view = upper_view(upper, a.n);
  auto t0 = clock::now();
  FactorPtr l = ordering.method == CHOLMOD_GIVEN ? analyze_on_group_ordering(upper, view, cc)
                                                : FactorPtr(cholmod_l_analyze(&view, cc), FactorDeleter{cc});
  const double t_analysis = seconds_since(t0);
  if (!l) {
    std::printf("    %-8s %-11s analysis failed (status %d)\n", ordering.name,
                supernodal ? "supernodal" : "simplicial", cc->status);
    return;
  }
  t0 = clock::now();
  cholmod_l_factorize(&view, l.get(), cc);
  const double t_numeric = seconds_since(t0);
  std::printf("    %-8s %-11s analysis %7.3f s  numeric %7.3f s  nnz(L) %9.3g  %9.3g flop  %6.2f Gflop/s\n",
              ordering.name, supernodal ? "supernodal" : "simplicial", t_analysis, t_numeric, cc->lnz, cc->fl,
              cc->fl / std::max(t_numeric, 1e-9) / 1e9);
}

void compare_orderings() {
  // GIVEN stands for AMD on the graph of column groups of identical pattern (group_ordering.hpp).
  const Ordering orderings[] = {{"AMD", CHOLMOD_AMD}, {"group", CHOLMOD_GIVEN}, {"METIS", CHOLMOD_METIS},
                                {"NESDIS", CHOLMOD_NESDIS}};
  struct Shape {
    const char* label;
    Grid grid;
  };
  const Shape shapes[] = {{"long narrow deck, 104k DOF", {2167, 8, 1}},
                          {"long narrow deck, 1M DOF", {20939, 8, 1}},
                          {"compact block, 48k DOF", {40, 20, 10}},
                          {"compact slab, 104k DOF", {132, 132, 1}}};
  for (const Shape& shape : shapes) {
    const CscMatrix a = frame_matrix(shape.grid);
    std::printf("%s: %zu x %zu x %zu nodes, n = %zu\n", shape.label, shape.grid.nx, shape.grid.ny, shape.grid.nz, a.n);
    for (const Ordering& ordering : orderings)
      for (bool supernodal : {true, false}) run_ordering(a, ordering, supernodal);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (!brq_solver::init_blas()) std::printf("warning: sequential BLAS build\n");
  brq_solver::detail::keep_openmp_on_the_calling_thread();  // it times CHOLMOD's numeric step too
  std::vector<std::string> sizes;
  for (int i = 1; i < argc; ++i) sizes.emplace_back(argv[i]);
  if (sizes.empty()) sizes = {"50k", "200k", "1m"};
  for (const std::string& size : sizes) {
    if (size == "orderings") compare_orderings();
    else if (size == "50k") run("~50k DOF", {40, 20, 10});
    else if (size == "200k") run("~200k DOF", {64, 32, 16});
    else if (size == "1m") run("~1M DOF, long deck", {2800, 10, 6});
    else if (size == "1m-wide") run("~1M DOF, wide deck", {400, 20, 21});
    else if (size == "1m-block") run("~1M DOF, compact block", {110, 55, 28});
    else std::printf("unknown size %s (50k, 200k, 1m, 1m-wide, 1m-block, orderings)\n", size.c_str());
  }
  return 0;
}
