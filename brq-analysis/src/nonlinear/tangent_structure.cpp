// The tangent's pattern work (template, union, geometric sums, AMD analysis and layout) is
// independent of every value, so it runs beside the linear start without changing any bit.
#include "tangent_structure.hpp"

#include <exception>

#include "brq_model/background_task.hpp"
#include "brq_model/interrupt.hpp"
#include "brq_model/ordered_parallel.hpp"

namespace brq_analysis::nonlinear::detail {
namespace {

// A failure (a failed allocation included) is left to the first refactorisation, which makes the
// analysis again and reports it; a stop asked by the host ends the call here.
void analyse_quietly(FactorSlots& slots, const brq_solver::CscMatrix& matrix) {
  try {
    if (analyse_kt(slots, matrix)) slots.symbolic.reset();
  } catch (const brq_model::Interrupted&) {
    throw;
  } catch (...) {
    slots.symbolic.reset();
  }
}

// A structure that is not needed drops its failure, but not a stop asked by the host.
void rethrow_if_interrupted(const std::exception_ptr& failure) {
  if (!failure) return;
  try {
    std::rethrow_exception(failure);
  } catch (const brq_model::Interrupted&) {
    throw;
  } catch (...) {
  }
}

TangentStructure made_alone(const StaticPipeline& pipe) {
  TangentStructure t;
  t.templ = geometric_template(pipe.bars, pipe.dofs);
  t.kt.emplace(pipe.stiffness, t.templ);
  t.kg_sums.emplace(pipe.bars, pipe.dofs, t.templ);
  analyse_quietly(t.factor, t.kt->matrix());
  return t;
}

}  // namespace

std::optional<TangentStructure> start_with_tangent(StaticPipeline& pipe, const std::function<void()>& linear_start,
                                                   const std::function<bool()>& needed) {
  if (brq_model::worker_count() < 2) {
    linear_start();
    if (!needed()) return std::nullopt;
    return made_alone(pipe);
  }
  // The calling thread runs plain serial code until it waits, so it never takes up a task of its
  // own here while the linear start waits for it.
  TangentStructure t;
  std::exception_ptr union_failure, sums_failure;
  t.templ = geometric_template(pipe.bars, pipe.dofs);
  brq_model::check_interrupt();
  {
    brq_model::BackgroundTask linear(linear_start);
    brq_model::BackgroundTask sums([&] {
      try {
        t.kg_sums.emplace(pipe.bars, pipe.dofs, t.templ);
      } catch (...) {
        sums_failure = std::current_exception();
      }
    });
    // Each step is a second or more at half a million DOF. A stop leaves at once: the tasks,
    // destroyed while it unwinds, relay it to the work beside.
    try {
      t.kt.emplace(pipe.stiffness, t.templ);
      brq_model::check_interrupt();
      analyse_quietly(t.factor, t.kt->matrix());
    } catch (const brq_model::Interrupted&) {
      throw;
    } catch (...) {
      union_failure = std::current_exception();
    }
    linear.wait();
    sums.wait();
  }
  rethrow_if_interrupted(union_failure);
  rethrow_if_interrupted(sums_failure);
  if (!needed()) return std::nullopt;
  if (union_failure) std::rethrow_exception(union_failure);
  if (sums_failure) std::rethrow_exception(sums_failure);
  return t;
}

}  // namespace brq_analysis::nonlinear::detail
