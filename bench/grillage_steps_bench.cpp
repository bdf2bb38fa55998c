// The steps of the stiffness assembly and the multi-column solve, each alone and repeated, on the
// deck grillage of grillage_deck.hpp. Prints median step times per thread count, the factor's
// size, the flop rate of the two substitutions and whether every thread count gave the same bits.
//
// Usage: grillage_steps_bench <spans> <columns> <repeats> [threads...]
#include <tbb/global_control.h>
#include <tbb/info.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include "grillage_deck.hpp"
#include "static_phases.hpp"
#include "brq_solver/blas.hpp"
#include "symbolic_structure.hpp"

namespace {

// The median time of `step`, each run after an untimed `reset` (which frees the last result).
template <typename Step, typename Reset>
double median_seconds(std::size_t repeats, Step&& step, Reset&& reset) {
  // Callers pass at least one repeat, because main rejects a count of zero. So `times` is never
  // empty when the middle entry is read.
  std::vector<double> times;
  for (std::size_t r = 0; r < repeats; ++r) {
    // The reset runs before the clock starts. Without it, the step's assignment would also pay for
    // destroying the previous result: for example, freeing the old `bars` vector.
    reset();
    const auto t0 = brq_bench::Clock::now();
    step();
    times.push_back(brq_bench::seconds_since(t0));
  }
  std::sort(times.begin(), times.end());
  // For an even count, size / 2 picks the upper of the two middle values. With 4 repeats that is
  // index 2, the third fastest.
  return times[times.size() / 2];
}

template <typename Step>
double median_seconds(std::size_t repeats, Step&& step) {
  // Used where the previous result only needs to be overwritten, so nothing runs between timed
  // steps.
  return median_seconds(repeats, step, [] {});
}

// The assembly steps of the static pipeline, each timed alone.
void time_assembly(const brq_model::Model& model, std::size_t repeats, const std::vector<std::size_t>& threads) {
  std::printf("  %-8s %9s %9s %9s %9s %9s %9s\n", "threads", "validate", "dofs", "rotations", "bars", "springs",
              "stiffness");
  for (std::size_t t : threads) {
    // The cap lasts until the end of this loop iteration, so every step below runs on at most t
    // TBB threads. The results start empty for each thread count.
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, t);
    brq_model::Index index;
    brq_assembly::DofMap dofs;
    brq_assembly::NodeRotations rotations;
    std::vector<brq_assembly::BarKinematics> bars;
    std::vector<brq_assembly::SpringTriplet> springs;
    // Each step is timed on the previous step's last result, so the order is fixed. `dofs` and
    // `rotations` need `index`, `bars` needs `rotations`, and the stiffness needs `bars`, `dofs`
    // and `springs`.
    const double v = median_seconds(repeats, [&] { index = brq_model::validate(model); });
    const double d = median_seconds(repeats, [&] { dofs = brq_assembly::DofMap::build(model, index); });
    const double r = median_seconds(repeats, [&] { rotations = brq_assembly::node_rotations(model, index); });
    const double b = median_seconds(
        repeats, [&] { bars = brq_assembly::bar_kinematics(model, index, rotations); }, [&] { bars = {}; });
    const double s = median_seconds(repeats, [&] { springs = brq_assembly::elastic_springs(model, index); });
    brq_solver::CscMatrix stiffness;
    const double k = median_seconds(
        repeats, [&] { stiffness = brq_assembly::assemble_stiffness(bars, dofs, springs); }, [&] { stiffness = {}; });
    // One row per thread count: the median seconds of each step, in the order of the header.
    std::printf("  %-8zu %9.4f %9.4f %9.4f %9.4f %9.4f %9.4f\n", t, v, d, r, b, s, k);
  }
}

// Columns with a value in every row, different in each column.
std::vector<double> right_hand_sides(std::size_t n, std::size_t columns) {
  std::vector<double> b(n * columns);
  for (std::size_t c = 0; c < columns; ++c)
    for (std::size_t i = 0; i < n; ++i) b[c * n + i] = double((i * 7919 + c * 104729) % 1000) / 1000.0 - 0.5;
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  // With fewer than three arguments every count stays 0. The check below then prints the usage
  // line and exits with status 2.
  const std::size_t spans = argc >= 4 ? brq_bench::parse_count(argv[1], 10000) : 0;
  const std::size_t columns = argc >= 4 ? brq_bench::parse_count(argv[2], 10000) : 0;
  const std::size_t repeats = argc >= 4 ? brq_bench::parse_count(argv[3], 1000) : 0;
  std::vector<std::size_t> threads;
  for (int i = 4; i < argc; ++i) threads.push_back(brq_bench::parse_count(argv[i], 1024));
  bool bad = spans == 0 || columns == 0 || repeats == 0;
  for (std::size_t t : threads) bad = bad || t == 0;
  if (bad) {
    std::fprintf(stderr, "usage: grillage_steps_bench <spans> <columns> <repeats> [threads...]\n");
    return 2;
  }
  // Without thread arguments, one thread is compared with TBB's default concurrency. On a
  // single-core machine both entries are 1.
  if (threads.empty()) threads = {1, static_cast<std::size_t>(tbb::info::default_concurrency())};
  try {
    brq_solver::init_blas();
    brq_bench::GrillageShape shape;
    shape.spans = static_cast<int>(spans);
    const brq_model::Model model = brq_bench::generate_grillage(shape, 1);
    time_assembly(model, repeats, threads);
    // The pipeline runs once more, untimed and with no parallelism cap alive, to keep a stiffness
    // matrix to factor.
    const brq_model::Index index = brq_model::validate(model);
    const auto dofs = brq_assembly::DofMap::build(model, index);
    const auto rotations = brq_assembly::node_rotations(model, index);
    const auto bars = brq_assembly::bar_kinematics(model, index, rotations);
    const auto springs = brq_assembly::elastic_springs(model, index);
    const auto stiffness = brq_assembly::assemble_stiffness(bars, dofs, springs);
    const auto factor = brq_solver::SparseCholesky::factor(stiffness).take_or_throw();
    const auto& s = factor.symbolic->structure();
    const std::size_t n = s.n;
    // Entries of L below and on the diagonal, counted by supernode (the stored blocks also hold
    // the unused upper triangle of each diagonal block).
    double lower = 0;
    // A supernode with `cols` columns and `rows` stored rows stores cols*rows values. Subtracting
    // the strict upper triangle of its diagonal block leaves the entries of L. For example, cols 3
    // and rows 5 give 15 - 3 = 12.
    for (std::size_t sn = 0; sn < s.supernode_count(); ++sn) {
      const double cols = double(s.super_first[sn + 1] - s.super_first[sn]);
      const double rows = double(s.row_start[sn + 1] - s.row_start[sn]);
      lower += cols * rows - cols * (cols - 1) / 2;
    }
    // Each entry of L is used once in the forward and once in the backward substitution, as a
    // multiply and an add each time. That makes 4 flops per entry per column: 1e6 entries and 8
    // columns give 3.2e7.
    const double flops = 4.0 * lower * double(columns);
    std::printf("grillage %zu spans: %zu DOF, %zu supernodes, nnz(L) %.3g, %zu columns, %.3g flop per solve\n",
                spans, n, s.supernode_count(), lower, columns, flops);
    // The same right-hand sides serve every thread count, so the solutions can be compared bit for
    // bit.
    const std::vector<double> b = right_hand_sides(n, columns);
    std::vector<double> first;
    bool same = true;
    for (std::size_t t : threads) {
      tbb::global_control limit(tbb::global_control::max_allowed_parallelism, t);
      std::vector<double> x;
      std::vector<double> times;
      for (std::size_t r = 0; r < repeats; ++r) {
        // The solve overwrites x, so x is restored from b before each repeat. The copy stays
        // outside the timed lambda.
        x = b;
        // One repeat with no reset times a single solve. The median and minimum are taken over the
        // repeats below.
        times.push_back(median_seconds(1, [&] {
          // The view is n rows by `columns` columns, in the column layout of right_hand_sides.
          brq_solver::SparseCholesky::solve_in_place(factor, {x.data(), n, columns});
        }));
      }
      std::sort(times.begin(), times.end());
      const double median = times[times.size() / 2];
      std::printf("  solve, threads %-4zu median %8.4f s  min %8.4f s  %6.2f Gflop/s\n", t, median, times.front(),
                  flops / median * 1e-9);
      // The first thread count's solution is the reference. memcmp counts any bit difference, even
      // a last-bit rounding or the sign of a zero.
      if (first.empty()) first = x;
      same = same && std::memcmp(first.data(), x.data(), x.size() * sizeof(double)) == 0;
    }
    std::printf("  bit-identical over the thread counts: %s\n", same ? "yes" : "NO");
    // Exit status 1 when the thread counts disagree. Usage errors and exceptions exit with 2.
    return same ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "grillage_steps_bench: %s\n", e.what());
    return 2;
  }
}
