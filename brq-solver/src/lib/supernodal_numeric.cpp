// Supernodal LDLᵀ and LLᵀ: left-looking over supernodes, BLAS-3 updates from descendants; the
// small subtrees swept by the calling thread, the large supernodes on the worker pool.
#include <algorithm>
#include <atomic>
#include <functional>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include <tbb/task_group.h>

#include "brq_model/interrupt.hpp"
#include "brq_model/ordered_parallel.hpp"
#include "brq_solver/blas.hpp"

#include "blas_kernels.hpp"
#include "numeric_kernels.hpp"

namespace brq_solver::detail {
namespace {

constexpr int kBlockColumns = 128;

// Unblocked left-looking LDLᵀ of the nb x nb block at a (leading dimension ld, lower part).
// Returns the first column whose pivot is exactly zero or not finite, or -1.
int factor_block_ldlt(double* a, int ld, int nb) {
  for (int j = 0; j < nb; ++j) {
    double* colj = a + std::size_t(j) * ld;
    for (int k = 0; k < j; ++k) {
      const double* colk = a + std::size_t(k) * ld;
      const double ljk_dk = colk[j] * colk[k];
      for (int i = j; i < nb; ++i) colj[i] -= colk[i] * ljk_dk;
    }
    const double d = colj[j];
    if (d == 0.0 || !std::isfinite(d)) return j;
    for (int i = j + 1; i < nb; ++i) colj[i] /= d;
  }
  return -1;
}

// LLᵀ of the ncols x ncols diagonal block of a supernode panel (nrows x ncols, column-major, lower
// part) and L21 = A21 L11^-T below it, one LAPACK and one BLAS call as the library makes them.
// Returns the first column whose pivot is not positive (NaN included), or -1. A positive pivot,
// however small, is kept: whether the system it belongs to keeps any digits is for the condition
// estimate to say.
int factor_panel_llt(double* a, int nrows, int ncols) {
  const int info = potrf_lower(ncols, a, nrows);
  const int factored = info > 0 ? info - 1 : ncols;
  for (int c = 0; c < factored; ++c) {
    if (!(a[c + std::size_t(c) * nrows] > 0.0)) return c;  // NaN passes the library's test
  }
  if (info > 0) return info - 1;
  trsm('R', 'T', 'N', nrows - ncols, ncols, a, nrows, a + ncols, nrows);
  return -1;
}

// LDLᵀ without pivoting of the ncols x ncols diagonal block of a supernode panel (nrows x ncols,
// column-major, lower part) in blocks of kBlockColumns, and L21 = A21 L11^-T D^-1 below it.
// Returns the first column whose pivot is exactly zero or not finite, or -1.
int factor_panel_ldlt(double* a, int nrows, int ncols, std::vector<double>& w) {
  for (int c0 = 0; c0 < ncols; c0 += kBlockColumns) {
    const int c1 = std::min(c0 + kBlockColumns, ncols);
    const int nb = c1 - c0;
    double* a11 = a + c0 + std::size_t(c0) * nrows;
    if (const int failed = factor_block_ldlt(a11, nrows, nb); failed >= 0) return c0 + failed;
    const int below = nrows - c1;
    if (below == 0) continue;
    double* a21 = a + c1 + std::size_t(c0) * nrows;
    // W = A21 L11^-T = L21 D, kept for the trailing update; then L21 = W D^-1.
    trsm('R', 'T', 'U', below, nb, a11, nrows, a21, nrows);
    resize_with_read_slack(w, std::size_t(below) * nb);
    for (int j = 0; j < nb; ++j) {
      double* col = a21 + std::size_t(j) * nrows;
      std::copy(col, col + below, w.begin() + std::size_t(j) * below);
      const double d = a11[j + std::size_t(j) * nrows];
      for (int i = 0; i < below; ++i) col[i] /= d;
    }
    // Trailing columns c1..ncols: A22 -= L21 (W rows of those columns)^T.
    gemm('N', 'T', below, ncols - c1, nb, -1.0, a21, nrows, w.data(), below, 1.0,
         a + c1 + std::size_t(c1) * nrows, nrows);
  }
  // The trailing update also wrote the unused upper triangle of the diagonal block.
  for (int j = 1; j < ncols; ++j) {
    double* col = a + std::size_t(j) * nrows;
    std::fill(col, col + j, 0.0);
  }
  return -1;
}

// One descendant's update of a supernode and the scaled copy it is made from (LDLᵀ).
struct UpdateBuffer {
  std::vector<double> update, scaled;
};

// Work space of one task: the row map of the current supernode (-1 elsewhere) and the buffers.
struct Scratch {
  std::vector<Index> map;
  std::vector<double> panel_work;
  std::vector<UpdateBuffer> updates;
};

// Scratch sets handed to the tasks that run at the same time; each is made once, on first need.
class ScratchPool {
 public:
  explicit ScratchPool(std::size_t n) : n_(n) {}

  std::unique_ptr<Scratch> take() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!free_.empty()) {
        std::unique_ptr<Scratch> w = std::move(free_.back());
        free_.pop_back();
        return w;
      }
    }
    auto w = std::make_unique<Scratch>();
    w->map.assign(n_, -1);
    return w;
  }

  void give(std::unique_ptr<Scratch> w) {
    const std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(std::move(w));
  }

 private:
  std::size_t n_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Scratch>> free_;
};

constexpr int kFactored = -1;
// The calling thread's sweep asks for Ctrl-C once per this many supernodes: a few microseconds
// of work on the small ones, a sweep of 200k of them about half a second.
constexpr std::uint32_t kSupernodesPerInterruptCheck = 16;
constexpr int kOutsidePattern = -2;
// Updates computed side by side, at most this many at a time, when a supernode receives at
// least kParallelUpdateFlops of them; each is the same BLAS call either way.
constexpr std::size_t kUpdatesPerBatch = 16;
constexpr double kParallelUpdateFlops = 4e6;
constexpr std::size_t kApplyColumns = 32;

// The update of supernode sn by descendant up.from (rows [first, end) of its pattern onwards).
void compute_update(std::span<const double> x, const SymbolicStructure& s, FactorKind kind,
                    const SupernodalPlan::Update& up, UpdateBuffer& out) {
  const Index d = up.from;
  const int dcols = int(s.super_first[d + 1] - s.super_first[d]);
  const int drows = int(s.row_start[d + 1] - s.row_start[d]);
  const double* ld = x.data() + s.value_start[d];
  const int p1 = up.first;
  const int m = drows - p1;         // rows touched
  const int nc = up.end - up.first;  // columns of the supernode touched
  resize_with_read_slack(out.update, std::size_t(m) * nc);
  if (kind == FactorKind::Cholesky) {
    // update = L_d[p1:, :] L_d[p1:p2, :]^T: its top by syrk, the rows below by gemm.
    syrk_lower(nc, dcols, ld + p1, drows, out.update.data(), m);
    gemm('N', 'T', m - nc, nc, dcols, 1.0, ld + p1 + nc, drows, ld + p1, drows, 0.0, out.update.data() + nc, m);
  } else {
    // update = (L_d[p1:, :] D_d) L_d[p1:p2, :]^T
    resize_with_read_slack(out.scaled, std::size_t(m) * dcols);
    for (int c = 0; c < dcols; ++c) {
      const double dc = ld[c + std::size_t(c) * drows];
      const double* src = ld + p1 + std::size_t(c) * drows;
      double* dst = out.scaled.data() + std::size_t(c) * m;
      for (int r = 0; r < m; ++r) dst[r] = src[r] * dc;
    }
    gemm('N', 'T', m, nc, dcols, 1.0, out.scaled.data(), m, ld + p1, drows, 0.0, out.update.data(), m);
  }
}

// Subtracts the columns of a computed update that fall in the panel's columns [j0, j1) from the
// supernode's panel a (nrows, first column k1).
void apply_update(const SymbolicStructure& s, const SupernodalPlan::Update& up, const UpdateBuffer& in,
                  const std::vector<Index>& map, double* a, int nrows, Index k1, Index j0, Index j1) {
  const Index* drow = s.rows.data() + s.row_start[up.from];
  const int p1 = up.first;
  const int m = int(s.row_start[up.from + 1] - s.row_start[up.from]) - p1;
  for (int c = 0; c < up.end - p1; ++c) {
    const Index j = drow[p1 + c] - k1;
    if (j < j0) continue;
    if (j >= j1) break;
    double* col = a + std::size_t(j) * nrows;
    const double* upd = in.update.data() + std::size_t(c) * m;
    for (int r = c; r < m; ++r) col[map[drow[p1 + r]]] -= upd[r];
  }
}

double update_flops(const SymbolicStructure& s, const SupernodalPlan::Update& up) {
  const double m = double(s.row_start[up.from + 1] - s.row_start[up.from] - up.first);
  return m * double(up.end - up.first) * double(s.super_first[up.from + 1] - s.super_first[up.from]);
}

// Gathers supernode sn, subtracts its planned updates (their supernodes already factored) and
// factorises its panel. Returns kFactored, the first failed column of the panel, or
// kOutsidePattern when the matrix has an entry outside the analysed pattern.
int factor_supernode(std::span<double> x, const SymbolicStructure& s, const PermutedTriangle& lower,
                     FactorKind kind, std::size_t sn, Scratch& w, bool on_pool) {
  const Index k1 = s.super_first[sn];
  const Index k2 = s.super_first[sn + 1];
  const int ncols = int(k2 - k1);
  const int nrows = int(s.row_start[sn + 1] - s.row_start[sn]);
  const Index* rows = s.rows.data() + s.row_start[sn];
  double* a = x.data() + s.value_start[sn];
  std::vector<Index>& map = w.map;
  std::fill(a, a + std::size_t(nrows) * ncols, 0.0);  // cleared here, while it is in cache
  for (int r = 0; r < nrows; ++r) map[rows[r]] = r;
  const auto finish = [&](int status) {
    for (int r = 0; r < nrows; ++r) map[rows[r]] = -1;
    return status;
  };

  // Gather the lower triangle of the permuted matrix.
  for (Index j = k1; j < k2; ++j) {
    double* col = a + std::size_t(j - k1) * nrows;
    for (Index p = lower.colptr[j]; p < lower.colptr[j + 1]; ++p) {
      const Index r = map[lower.rowind[p]];
      if (r < 0) return finish(kOutsidePattern);
      col[r] += lower.values[p];
    }
  }

  // Subtract the updates of the descendants with rows in [k1, k2), in planned order.
  const SupernodalPlan& plan = s.plan;
  const std::size_t u0 = std::size_t(plan.update_start[sn]), u1 = std::size_t(plan.update_start[sn + 1]);
  double flops = 0.0;
  for (std::size_t u = u0; u < u1 && flops < kParallelUpdateFlops; ++u) flops += update_flops(s, plan.updates[u]);
  const std::size_t batch = on_pool && u1 - u0 > 1 && flops >= kParallelUpdateFlops ? kUpdatesPerBatch : 1;
  w.updates.resize(std::max(w.updates.size(), batch));
  for (std::size_t b0 = u0; b0 < u1; b0 += batch) {
    const std::size_t count = std::min(batch, u1 - b0);
    if (count == 1) {
      compute_update(x, s, kind, plan.updates[b0], w.updates[0]);
      apply_update(s, plan.updates[b0], w.updates[0], map, a, nrows, k1, 0, ncols);
      continue;
    }
    brq_model::parallel_for_ordered(count, 1, [&](std::size_t i) {
      compute_update(x, s, kind, plan.updates[b0 + i], w.updates[i]);
    });
    // Column blocks side by side; within a column the updates keep their planned order.
    const std::size_t blocks = (std::size_t(ncols) + kApplyColumns - 1) / kApplyColumns;
    brq_model::parallel_for_ordered(blocks, 1, [&](std::size_t t) {
      const Index j0 = Index(t * kApplyColumns), j1 = std::min<Index>(ncols, j0 + Index(kApplyColumns));
      for (std::size_t i = 0; i < count; ++i) apply_update(s, plan.updates[b0 + i], w.updates[i], map, a, nrows, k1, j0, j1);
    });
  }

  const int failed = kind == FactorKind::Cholesky ? factor_panel_llt(a, nrows, ncols)
                                                  : factor_panel_ldlt(a, nrows, ncols, w.panel_work);
  return finish(failed >= 0 ? failed : kFactored);
}

}  // namespace

double supernode_work(const SymbolicStructure& s, const SupernodalPlan& plan, std::size_t sn) {
  constexpr double kCallFlops = 5000.0;
  const double ncols = double(s.super_first[sn + 1] - s.super_first[sn]);
  const double nrows = double(s.row_start[sn + 1] - s.row_start[sn]);
  double work = nrows * ncols * (ncols + 1.0) + 2.0 * kCallFlops;
  for (Index u = plan.update_start[sn]; u < plan.update_start[sn + 1]; ++u)
    work += update_flops(s, plan.updates[std::size_t(u)]) + 2.0 * kCallFlops;
  return work;
}

namespace {

// Splits the supernodal tree into tasks (see SupernodalPlan). A parent always follows its
// children in supernode order.
void plan_tasks(const SymbolicStructure& s, SupernodalPlan& plan, double serial_flops) {
  const std::size_t nsuper = s.supernode_count();
  std::vector<double> subtree(nsuper, 0.0);
  double total = 0.0;
  for (std::size_t sn = 0; sn < nsuper; ++sn) {
    subtree[sn] += supernode_work(s, plan, sn);
    if (plan.parent[sn] >= 0) subtree[std::size_t(plan.parent[sn])] += subtree[sn];
    else total += subtree[sn];
  }
  // The task of each supernode that runs inside one (its subtree's top below the threshold, or
  // itself as a leaf above it); -1 for the supernodes reached by climbing.
  std::vector<Index> owner(nsuper, -1);
  for (std::size_t sn = nsuper; sn-- > 0;) {
    const Index parent = plan.parent[sn];
    if (total < serial_flops) owner[sn] = Index(nsuper);  // one task for the whole matrix
    else if (subtree[sn] < serial_flops)
      owner[sn] = parent >= 0 && owner[std::size_t(parent)] >= 0 ? owner[std::size_t(parent)] : Index(sn);
  }
  plan.large_leaves.clear();
  for (std::size_t sn = 0; sn < nsuper; ++sn)
    if (owner[sn] < 0 && plan.children[sn] == 0) plan.large_leaves.push_back(Index(sn));
  std::vector<Index> task_of(nsuper + 1, -1);
  std::vector<Index> count;
  for (std::size_t sn = 0; sn < nsuper; ++sn) {
    if (owner[sn] < 0) continue;
    Index& t = task_of[std::size_t(owner[sn])];
    if (t < 0) {
      t = Index(count.size());
      count.push_back(0);
    }
    ++count[std::size_t(t)];
  }
  // Tasks numbered by their first member: the order of the old leaf sweep.
  plan.task_start.assign(count.size() + 1, 0);
  for (std::size_t t = 0; t < count.size(); ++t) plan.task_start[t + 1] = plan.task_start[t] + count[t];
  plan.task_members.resize(std::size_t(plan.task_start.back()));
  std::vector<Index> next(plan.task_start.begin(), plan.task_start.end() - 1);
  for (std::size_t sn = 0; sn < nsuper; ++sn)
    if (owner[sn] >= 0) plan.task_members[std::size_t(next[std::size_t(task_of[std::size_t(owner[sn])])]++)] = Index(sn);
}

}  // namespace

SupernodalPlan plan_supernodal_updates(const SymbolicStructure& s, double serial_flops) {
  const std::size_t nsuper = s.supernode_count();
  SupernodalPlan plan;
  plan.parent.assign(nsuper, -1);
  plan.update_start.assign(nsuper + 1, 0);
  std::vector<Index> head(nsuper, -1);     // descendants whose next rows lie in a supernode
  std::vector<Index> link(nsuper, -1);
  std::vector<Index> next_row(nsuper, 0);  // position of a descendant's next unused row
  auto enqueue = [&](std::size_t d) {
    const Index pos = next_row[d];
    if (pos >= s.row_start[d + 1] - s.row_start[d]) return;
    const Index target = s.super_of[s.rows[s.row_start[d] + pos]];
    link[d] = head[target];
    head[target] = Index(d);
  };
  // The sweep of a serial left-looking factorisation, without the arithmetic.
  for (std::size_t sn = 0; sn < nsuper; ++sn) {
    const Index k2 = s.super_first[sn + 1];
    const Index ncols = k2 - s.super_first[sn];
    if (s.row_start[sn + 1] - s.row_start[sn] > ncols) plan.parent[sn] = s.super_of[s.rows[s.row_start[sn] + ncols]];
    plan.update_start[sn] = Index(plan.updates.size());
    Index d = head[sn];
    head[sn] = -1;
    while (d >= 0) {
      const Index following = link[d];
      const Index drows = s.row_start[d + 1] - s.row_start[d];
      const Index* drow = s.rows.data() + s.row_start[d];
      Index p2 = next_row[d];
      while (p2 < drows && drow[p2] < k2) ++p2;
      plan.updates.push_back({d, std::int32_t(next_row[d]), std::int32_t(p2)});
      next_row[d] = p2;
      enqueue(std::size_t(d));
      d = following;
    }
    next_row[sn] = ncols;
    enqueue(sn);
  }
  plan.update_start[nsuper] = Index(plan.updates.size());
  plan.children.assign(nsuper, 0);
  for (std::size_t sn = 0; sn < nsuper; ++sn)
    if (plan.parent[sn] >= 0) ++plan.children[std::size_t(plan.parent[sn])];
  plan_tasks(s, plan, serial_flops);
  return plan;
}

std::optional<FailedPivot> supernodal_numeric(std::span<double> x, const SymbolicStructure& s,
                                              const PermutedTriangle& lower, FactorKind kind) {
  const std::size_t nsuper = s.supernode_count();
  const SupernodalPlan& plan = s.plan;
  if (plan.update_start.size() != nsuper + 1 || plan.task_start.empty())
    throw std::logic_error("supernodal structure without its plan");
  const std::size_t tasks = plan.task_start.size() - 1;
  std::size_t failed_super = nsuper;  // the first failed supernode in elimination order
  int failed_status = kFactored;

  // Ctrl-C is looked for by the calling thread between its supernodes; a worker stops climbing
  // once `stopping` is set.
  brq_model::InterruptPoll poll(kSupernodesPerInterruptCheck);
  std::atomic<bool> stopping{false};

  // Members in ascending order; a failure stops the task there, since every later member has a
  // higher number and every ancestor of the failed supernode lies among them or above the task.
  // No member spreads its updates over the pool: a small subtree has too few.
  const auto run_members = [&](std::size_t t, Scratch& w) -> std::optional<std::pair<std::size_t, int>> {
    for (Index m = plan.task_start[t]; m < plan.task_start[t + 1]; ++m) {
      poll.tick();
      const std::size_t sn = std::size_t(plan.task_members[std::size_t(m)]);
      if (const int status = factor_supernode(x, s, lower, kind, sn, w, false); status != kFactored)
        return std::pair{sn, status};
    }
    return std::nullopt;
  };

  if (tasks == 1 && plan.task_start[1] == Index(nsuper)) {  // small enough for one thread throughout
    Scratch w;
    w.map.assign(s.n, -1);
    if (const auto failure = run_members(0, w)) std::tie(failed_super, failed_status) = *failure;
  } else {
    // A supernode above the tasks is ready when all its children are factored: every descendant
    // that updates it lies in its subtree.
    std::unique_ptr<std::atomic<Index>[]> waiting(new std::atomic<Index>[nsuper]);
    for (std::size_t sn = 0; sn < nsuper; ++sn) waiting[sn].store(plan.children[sn], std::memory_order_relaxed);
    ScratchPool pool(s.n);
    std::mutex failure_mutex;
    const auto record = [&](std::size_t sn, int status) {
      const std::lock_guard<std::mutex> lock(failure_mutex);
      if (sn < failed_super) {
        failed_super = sn;
        failed_status = status;
      }
    };
    tbb::task_group group;
    // Factorises sn and the ancestors whose last child it is, on the pool; an ancestor of a
    // failed supernode waits forever. A climb that the calling thread takes up looks for Ctrl-C
    // before each supernode; one that throws stops the others.
    std::function<void(std::size_t)> climb = [&](std::size_t sn) {
      std::unique_ptr<Scratch> w = pool.take();
      try {
        for (;;) {
          if (stopping.load(std::memory_order_relaxed)) return;
          brq_model::check_interrupt();
          if (const int status = factor_supernode(x, s, lower, kind, sn, *w, true); status != kFactored) {
            record(sn, status);
            break;
          }
          const Index parent = plan.parent[sn];
          if (parent < 0 || waiting[std::size_t(parent)].fetch_sub(1, std::memory_order_acq_rel) != 1) break;
          sn = std::size_t(parent);
        }
      } catch (...) {
        stopping.store(true, std::memory_order_relaxed);
        throw;
      }
      pool.give(std::move(w));
    };
    // The calling thread sweeps the small subtrees one after the other: their many small BLAS calls
    // never meet on the library's buffer lock. The large supernodes go to the pool as they become
    // ready, and meanwhile the sweep goes on.
    try {
      std::unique_ptr<Scratch> w = pool.take();
      for (const Index leaf : plan.large_leaves) group.run([&climb, leaf] { climb(std::size_t(leaf)); });
      for (std::size_t t = 0; t < tasks; ++t) {
        const std::size_t top = std::size_t(plan.task_members[std::size_t(plan.task_start[t + 1] - 1)]);
        if (const auto failure = run_members(t, *w)) {
          record(failure->first, failure->second);
          continue;
        }
        const Index parent = plan.parent[top];
        if (parent >= 0 && waiting[std::size_t(parent)].fetch_sub(1, std::memory_order_acq_rel) == 1)
          group.run([&climb, parent] { climb(std::size_t(parent)); });
      }
      pool.give(std::move(w));
    } catch (...) {
      stopping.store(true, std::memory_order_relaxed);
      group.cancel();
      group.wait();
      throw;
    }
    group.wait();
  }
  if (failed_super == nsuper) return std::nullopt;
  if (failed_status == kOutsidePattern) pattern_mismatch();
  const int nrows = int(s.row_start[failed_super + 1] - s.row_start[failed_super]);
  const double* a = x.data() + s.value_start[failed_super];
  return FailedPivot{std::size_t(s.super_first[failed_super] + failed_status),
                     a[failed_status + std::size_t(failed_status) * nrows]};
}

}  // namespace brq_solver::detail
