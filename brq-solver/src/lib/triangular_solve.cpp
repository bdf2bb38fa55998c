// Permuted forward, diagonal and backward substitution in both layouts.
#include "triangular_solve.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "brq_model/interrupt.hpp"
#include "brq_model/ordered_parallel.hpp"

namespace brq_solver::detail {
namespace {

// Columns per task of a multi-column solve: the widest supernodal kernel.
constexpr std::size_t kMaxWidth = 16;

// Column by column; the same arithmetic for every column, whatever the column count.
void solve_simplicial(const SymbolicStructure& s, std::span<const double> x, FactorKind kind,
                      double* y) {
  const std::size_t n = s.n;
  const auto& lp = s.col_start;
  const auto& li = s.row_index;
  for (std::size_t j = 0; j < n; ++j) {
    if (kind == FactorKind::Cholesky) y[j] /= x[lp[j]];
    const double yj = y[j];
    for (Index p = lp[j] + 1; p < lp[j + 1]; ++p) y[li[p]] -= x[p] * yj;
  }
  if (kind == FactorKind::Ldlt) {
    for (std::size_t j = 0; j < n; ++j) y[j] /= x[lp[j]];
  }
  for (std::size_t j = n; j-- > 0;) {
    double yj = y[j];
    for (Index p = lp[j] + 1; p < lp[j + 1]; ++p) yj -= x[p] * y[li[p]];
    if (kind == FactorKind::Cholesky) yj /= x[lp[j]];
    y[j] = yj;
  }
}

// One supernode's block: `cols` columns of `rows` rows, column-major; the rows below the
// diagonal block are `below`.
struct Block {
  const double* l;
  const Index* below;
  int cols;
  int rows;
};

Block block_of(const SymbolicStructure& s, std::span<const double> x, std::size_t sn) {
  const Index k1 = s.super_first[sn];
  const int cols = int(s.super_first[sn + 1] - k1);
  return {x.data() + s.value_start[sn], s.rows.data() + s.row_start[sn] + cols, cols,
          int(s.row_start[sn + 1] - s.row_start[sn])};
}

using Pair = double __attribute__((vector_size(16)));

// One row of the right-hand sides of a column block, side by side in P lanes of V (a double or
// a pair). The operations act lane by lane, so each column's arithmetic is that of a lone column.
template <typename V, int P>
struct Row {
  static constexpr std::size_t width = P * sizeof(V) / sizeof(double);
  V v[P];

  static Row load(const double* p) {
    Row r;
    std::memcpy(r.v, p, sizeof r.v);
    return r;
  }
  static Row zero() {
    Row r;
    for (V& x : r.v) x = V{};
    return r;
  }
  void store(double* p) const { std::memcpy(p, v, sizeof v); }
  void add_scaled(double a, const Row& o) {
    for (int i = 0; i < P; ++i) v[i] += a * o.v[i];
  }
  void sub_scaled(double a, const Row& o) {
    for (int i = 0; i < P; ++i) v[i] -= a * o.v[i];
  }
  void sub(const Row& o) {
    for (int i = 0; i < P; ++i) v[i] -= o.v[i];
  }
  void divide(double d) {
    for (int i = 0; i < P; ++i) v[i] /= d;
  }
  void scale(double a) {
    for (int i = 0; i < P; ++i) v[i] *= a;
  }
  // The probe's choice in the last lane: its right-hand side ±root, of the sign of the partial
  // sum held there, so that the two add.
  void steer_last(double root) {
    double lanes[width];
    std::memcpy(lanes, v, sizeof v);
    lanes[width - 1] += std::copysign(root, lanes[width - 1]);
    std::memcpy(v, lanes, sizeof v);
  }
};

// y holds R::width interleaved columns: row k of every column at y[k * width, (k + 1) * width).
// With `roots`, the last lane is the condition probe.
template <typename R>
void forward(const SymbolicStructure& s, std::span<const double> x, bool unit, double* y, const double* roots) {
  constexpr std::size_t w = R::width;
  for (std::size_t sn = 0; sn < s.supernode_count(); ++sn) {
    const Block b = block_of(s, x, sn);
    double* top = y + std::size_t(s.super_first[sn]) * w;
    const double* own_roots = roots ? roots + s.super_first[sn] : nullptr;
    for (int k = 0; k < b.cols; ++k) {
      const double* lk = b.l + std::size_t(k) * b.rows;
      R yk = R::load(top + k * w);
      if (own_roots) yk.steer_last(own_roots[k]);
      if (!unit) yk.scale(1.0 / lk[k]);
      yk.store(top + k * w);
      for (int i = k + 1; i < b.cols; ++i) {
        R yi = R::load(top + i * w);
        yi.sub_scaled(lk[i], yk);
        yi.store(top + i * w);
      }
    }
    for (int i = b.cols; i < b.rows; ++i) {
      R acc = R::zero();
      for (int k = 0; k < b.cols; ++k) acc.add_scaled(b.l[i + std::size_t(k) * b.rows], R::load(top + k * w));
      double* target = y + std::size_t(b.below[i - b.cols]) * w;
      R yi = R::load(target);
      yi.sub(acc);
      yi.store(target);
    }
  }
}

template <typename R>
void backward(const SymbolicStructure& s, std::span<const double> x, bool unit, double* y) {
  constexpr std::size_t w = R::width;
  for (std::size_t sn = s.supernode_count(); sn-- > 0;) {
    const Block b = block_of(s, x, sn);
    double* top = y + std::size_t(s.super_first[sn]) * w;
    for (int k = b.cols; k-- > 0;) {
      const double* lk = b.l + std::size_t(k) * b.rows;
      R acc = R::zero();
      for (int i = k + 1; i < b.cols; ++i) acc.add_scaled(lk[i], R::load(top + i * w));
      for (int i = b.cols; i < b.rows; ++i) acc.add_scaled(lk[i], R::load(y + std::size_t(b.below[i - b.cols]) * w));
      R yk = R::load(top + k * w);
      yk.sub(acc);
      if (!unit) yk.scale(1.0 / lk[k]);
      yk.store(top + k * w);
    }
  }
}

// D⁻¹ of an LDLᵀ factor: the pivots sit on the diagonal positions of the blocks.
template <typename R>
void divide_by_pivots(const SymbolicStructure& s, std::span<const double> x, double* y) {
  constexpr std::size_t w = R::width;
  for (std::size_t sn = 0; sn < s.supernode_count(); ++sn) {
    const Block b = block_of(s, x, sn);
    double* top = y + std::size_t(s.super_first[sn]) * w;
    for (int k = 0; k < b.cols; ++k) {
      R yk = R::load(top + k * w);
      yk.divide(b.l[k + std::size_t(k) * b.rows]);
      yk.store(top + k * w);
    }
  }
}

// ‖x̃‖∞ and the spread from the probe's lane of the solved scratch (lane `lane` of `w`); a NaN norm
// when an entry is.
ConditionProbe probe_result(const SymbolicStructure& s, const double* y, std::size_t w, std::size_t lane,
                            std::span<const double> roots) {
  double largest = 0.0;
  for (std::size_t k = 0; k < s.n; ++k) {
    const double v = std::abs(roots[k] * y[k * w + lane]);
    if (std::isnan(v)) return {v, 1.0};
    largest = std::max(largest, v);
  }
  if (!(largest > 0.0) || !std::isfinite(largest)) return {largest, 1.0};
  const double unit = 1.0 / largest;
  double spread = 0.0;
  std::vector<double> solution(s.n);
  for (std::size_t k = 0; k < s.n; ++k) {
    const double v = roots[k] * y[k * w + lane] * unit;
    spread += v * v;
    solution[std::size_t(s.perm[k])] = y[k * w + lane];
  }
  return {largest, std::max(spread, 1.0), std::move(solution), 0.0};
}

// ‖y‖² of the probe's lane after the forward substitution L·y = b: bᵀ·A⁻¹·b.
double lane_energy(std::size_t n, const double* y, std::size_t w, std::size_t lane) {
  double sum = 0.0;
  for (std::size_t k = 0; k < n; ++k) sum += y[k * w + lane] * y[k * w + lane];
  return sum;
}

// The first `cols` (<= R::width) columns of the n-row block at b, permuted into the interleaved
// scratch y (n · R::width values, every one written before it is read) and back; lanes past them
// start at zero. With `probe`, the last lane is the condition probe (cols < R::width).
template <typename R>
void solve_supernodal(const SymbolicStructure& s, std::span<const double> x, FactorKind kind, double* b,
                      std::size_t cols, double* y, ProbeLane* probe) {
  constexpr std::size_t w = R::width;
  const std::size_t n = s.n;
  // Equations in order: the columns stream through, each scratch row is written whole.
  for (std::size_t row = 0; row < n; ++row) {
    double* yk = y + std::size_t(s.inv_perm[row]) * w;
    for (std::size_t j = 0; j < cols; ++j) yk[j] = b[row + j * n];
    for (std::size_t j = cols; j < w; ++j) yk[j] = 0.0;
  }
  const bool unit = kind == FactorKind::Ldlt;
  forward<R>(s, x, unit, y, probe ? probe->roots.data() : nullptr);
  const double energy = probe ? lane_energy(n, y, w, w - 1) : 0.0;
  if (unit) divide_by_pivots<R>(s, x, y);
  backward<R>(s, x, unit, y);
  for (std::size_t row = 0; row < n; ++row) {
    const double* yk = y + std::size_t(s.inv_perm[row]) * w;
    for (std::size_t j = 0; j < cols; ++j) b[row + j * n] = yk[j];
  }
  if (probe) {
    probe->result = probe_result(s, y, w, w - 1, probe->roots);
    if (!probe->result.solution.empty()) probe->result.energy = energy;
  }
}

// Up to 15 columns of the block at b and the probe, in one kernel of the narrowest even width
// that holds them (one lane for the probe alone).
template <int P = 1>
void solve_with_probe(const SymbolicStructure& s, std::span<const double> x, double* b, std::size_t cols,
                      double* y, ProbeLane& probe) {
  if (cols == 0) return solve_supernodal<Row<double, 1>>(s, x, FactorKind::Cholesky, b, 0, y, &probe);
  if constexpr (P < 8) {
    if (cols + 1 > std::size_t(2 * P)) return solve_with_probe<P + 1>(s, x, b, cols, y, probe);
  }
  solve_supernodal<Row<Pair, P>>(s, x, FactorKind::Cholesky, b, cols, y, &probe);
}

// Columns [0, m) of the n-row block at b: supernodal in kernels of falling width, the first up to
// 15 beside the probe when one is given.
void solve_block(const SymbolicStructure& s, std::span<const double> values, FactorKind kind, double* b,
                 std::size_t m, ProbeLane* probe) {
  const std::size_t n = s.n;
  if (probe) {
    if (s.layout != FactorLayout::Supernodal || kind != FactorKind::Cholesky)
      throw std::logic_error("the condition probe rides on supernodal LLᵀ solves only");
    const std::size_t with_probe = std::min(m, kMaxWidth - 1);
    const std::size_t lanes = with_probe == 0 ? 1 : 2 * ((with_probe + 2) / 2);
    const std::unique_ptr<double[]> scratch(new double[n * lanes]);
    solve_with_probe(s, values, b, with_probe, scratch.get(), *probe);
    b += with_probe * n;
    m -= with_probe;
  }
  if (m == 0) return;
  if (s.layout != FactorLayout::Supernodal) {
    std::vector<double> y(n);
    for (std::size_t c = 0; c < m; ++c) {
      double* bc = b + c * n;
      for (std::size_t k = 0; k < n; ++k) y[k] = bc[s.perm[k]];
      solve_simplicial(s, values, kind, y.data());
      for (std::size_t k = 0; k < n; ++k) bc[s.perm[k]] = y[k];
    }
    return;
  }
  static_assert(Row<Pair, 8>::width == kMaxWidth);
  const std::unique_ptr<double[]> scratch(new double[n * std::min(m, kMaxWidth)]);
  double* y = scratch.get();
  std::size_t c = 0;
  for (; c + 16 <= m; c += 16) solve_supernodal<Row<Pair, 8>>(s, values, kind, b + c * n, 16, y, nullptr);
  for (; c + 8 <= m; c += 8) solve_supernodal<Row<Pair, 4>>(s, values, kind, b + c * n, 8, y, nullptr);
  for (; c + 4 <= m; c += 4) solve_supernodal<Row<Pair, 2>>(s, values, kind, b + c * n, 4, y, nullptr);
  for (; c + 2 <= m; c += 2) solve_supernodal<Row<Pair, 1>>(s, values, kind, b + c * n, 2, y, nullptr);
  for (; c < m; ++c) solve_supernodal<Row<double, 1>>(s, values, kind, b + c * n, 1, y, nullptr);
}

}  // namespace

void solve_with_factor(const SymbolicStructure& s, std::span<const double> values,
                       FactorKind kind, DenseColumns rhs, ProbeLane* probe) {
  const std::size_t n = s.n;
  const std::size_t m = rhs.cols;
  if (probe) probe->result = {};
  if (n == 0 || (m == 0 && !probe)) return;
  // Column blocks side by side on the pool, narrower when there are fewer than one block of the
  // widest kernel per worker. A column's bits do not depend on the block it lands in.
  const std::size_t workers = std::max<std::size_t>(brq_model::worker_count(), 1);
  const std::size_t width = m == 0 ? 1 : std::min(kMaxWidth, std::bit_ceil((m + workers - 1) / workers));
  const std::size_t blocks = std::max<std::size_t>((m + width - 1) / width, 1);
  brq_model::parallel_for_ordered(blocks, 1, [&](std::size_t blk) {
    brq_model::check_interrupt();  // the calling thread's blocks; the others stop with them
    const std::size_t first = blk * width;
    solve_block(s, values, kind, rhs.data + first * n, std::min(width, m - first), blk == 0 ? probe : nullptr);
  });
}

}  // namespace brq_solver::detail
