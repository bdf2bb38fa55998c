// The recovery of a batch: every case on the worker pool, collected and checked in case order.
#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>

#include "brq_analysis/static/case_recovery.hpp"
#include "brq_model/interrupt.hpp"
#include "brq_model/ordered_parallel.hpp"
#include "static/overflowed_results.hpp"

namespace brq_analysis {
namespace {

constexpr std::size_t kMaxBlock = 16;

bool needs_bar_maps(std::span<const brq_model::LoadCase> cases, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    for (const brq_model::Load& load : cases[i].loads)
      if (has_span_polynomial(load) || has_local_bar_load(load) || has_imposed_deformation(load)) return true;
  return false;
}

void check_sizes(std::size_t count, std::span<const brq_model::LoadCase> cases, const SolutionMatrix& u,
                 const CaseLoads& loads, std::size_t n_free) {
  if (count > cases.size() || count > loads.full.size() || count > loads.bar_equiv.size() ||
      count > loads.prescribed.size() || (count > 0 && (count > u.cols || u.rows != n_free)))
    throw std::invalid_argument("recover_cases: batch sizes do not match");
}

// Cases [first, first + n) are recovered: what they alone read may go.
using BlockDone = std::function<void(std::size_t first, std::size_t n)>;

std::vector<CaseResult> recover_in_blocks(const RecoveryBatch& batch, std::size_t count, const BlockDone& done) {
  // Blocks of cases share each bar's read of its set-up record; as many blocks as threads, at
  // most kMaxBlock cases each. Every case is computed alike in any block: the block width
  // changes the speed, never the bits.
  const std::size_t workers = std::max<std::size_t>(1, brq_model::worker_count());
  const std::size_t width = std::clamp<std::size_t>((count + workers - 1) / workers, 1, kMaxBlock);
  const std::size_t blocks = (count + width - 1) / width;
  std::vector<std::vector<CaseResult>> parts =
      brq_model::parallel_map_ordered<std::vector<CaseResult>>(blocks, 1, [&](std::size_t k) {
        brq_model::check_interrupt();
        const std::size_t first = k * width, n = std::min(width, count - k * width);
        std::vector<std::size_t> overflowed_bars;
        std::vector<CaseResult> part = recover_case_block(batch, first, n, &overflowed_bars);
        if (done) done(first, n);
        // Blocks hold consecutive cases: the first failing block reports the first failing case.
        for (std::size_t i = 0; i < n; ++i)
          detail::refuse_overflowed_case(part[i], overflowed_bars[i], batch.pipeline.index);
        return part;
      });
  std::vector<CaseResult> results;
  results.reserve(count);
  for (std::vector<CaseResult>& part : parts)
    for (CaseResult& r : part) results.push_back(std::move(r));
  return results;
}

// The consuming recovery, in the placed form when `records` is set.
std::vector<CaseResult> recover_consumed(const StaticPipeline& pipe, const brq_model::Model& model,
                                         std::span<const brq_model::LoadCase> cases, std::size_t count,
                                         SolutionMatrix&& u, CaseLoads&& loads,
                                         std::vector<std::vector<EndForces>>* records) {
  check_sizes(count, cases, u, loads, pipe.dofs.n_free);
  // Each case's applied loads keep their non-zero entries alone: the full vectors go before the
  // records grow.
  std::vector<AppliedLoads> applied(count);
  std::vector<std::vector<double>> u_full =
      brq_model::parallel_map_ordered<std::vector<double>>(count, 1, [&](std::size_t a) {
        applied[a] = applied_loads(loads.full[a]);
        std::vector<double>().swap(loads.full[a]);
        return scatter_full_displacements(pipe.dofs, pipe.rotations, u.column(a), loads.prescribed[a]);
      });
  u = SolutionMatrix{};
  const BarMaps maps = needs_bar_maps(cases, count) ? build_bar_maps(model, pipe.bars) : BarMaps{};
  RecoveryBatch batch{pipe, model, cases, u, loads, maps, &u_full, records, &applied};
  batch.table = std::make_shared<const BarTable>(bar_table(model, pipe.bars));
  if (records != nullptr) batch.placements = std::make_shared<const BarPlacements>(bar_placements(pipe.bars));
  // Each block's cases are read by that block alone: their entries go when it is done.
  return recover_in_blocks(batch, count, [&loads](std::size_t first, std::size_t n) {
    for (std::size_t a = first; a < first + n; ++a) {
      std::vector<BarFixedEnd>().swap(loads.bar_equiv[a]);
      if (a < loads.released_loads.size()) std::vector<brq_assembly::ReleasedLoad>().swap(loads.released_loads[a]);
    }
  });
}

}  // namespace

std::vector<CaseResult> StaticPipeline::recover_cases(const brq_model::Model& model,
                                                      std::span<const brq_model::LoadCase> cases,
                                                      std::size_t count, const SolutionMatrix& u,
                                                      const CaseLoads& loads) const {
  check_sizes(count, cases, u, loads, dofs.n_free);
  const BarMaps maps = needs_bar_maps(cases, count) ? build_bar_maps(model, bars) : BarMaps{};
  RecoveryBatch batch{*this, model, cases, u, loads, maps};
  batch.table = std::make_shared<const BarTable>(bar_table(model, bars));
  return recover_in_blocks(batch, count, {});
}

std::vector<CaseResult> StaticPipeline::recover_cases(const brq_model::Model& model,
                                                      std::span<const brq_model::LoadCase> cases,
                                                      std::size_t count, SolutionMatrix&& u,
                                                      CaseLoads&& loads) const {
  return recover_consumed(*this, model, cases, count, std::move(u), std::move(loads), nullptr);
}

std::vector<CaseResult> StaticPipeline::recover_cases(const brq_model::Model& model,
                                                      std::span<const brq_model::LoadCase> cases,
                                                      std::size_t count, SolutionMatrix&& u, CaseLoads&& loads,
                                                      std::vector<std::vector<EndForces>>&& records) const {
  return recover_consumed(*this, model, cases, count, std::move(u), std::move(loads), &records);
}

}  // namespace brq_analysis
