/*
 * Turns the first non-finite value in a static case's results into an Overflow error that names
 * the load case and where the value sits. Displacements are checked first, then the bar the
 * recovery flagged, then the reactions.
 */
#include "static/overflowed_results.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "brq_analysis/analysis_error.hpp"
#include "brq_assembly/overflow_names.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/words.hpp"
#include "brq_solver/solve_error.hpp"

namespace brq_analysis::detail {
namespace {

[[noreturn]] void throw_result_overflow(std::int64_t case_id, const std::string& what) {
  throw AnalysisError(AnalysisError::Solve(
      brq_solver::SolveError(brq_solver::SolveErrorKind::Overflow, brq_model::fmt("load case {}: {}", case_id, what))));
}

// The position of the first entry that is not finite, v.size() when there is none.
std::size_t position_of_non_finite(std::span<const double> v) {
  // find_if yields end() when every entry is finite, so the difference is v.size().
  return static_cast<std::size_t>(std::find_if(v.begin(), v.end(), [](double x) { return !std::isfinite(x); }) -
                                  v.begin());
}

}  // namespace

void refuse_overflowed_displacements(std::int64_t case_id, std::span<const double> u_full,
                                     const brq_model::Index& index) {
  constexpr std::size_t kDofs = brq_assembly::kDofsPerNode;
  // k splits into a component k % kDofs of the node at position k / kDofs: with six per node, k =
  // 14 names component 2 of the third node.
  if (const std::size_t k = position_of_non_finite(u_full); k < u_full.size())
    throw_result_overflow(case_id, brq_model::fmt("displacement {} of node {}", brq_model::kDofWords[k % kDofs],
                                                  brq_assembly::node_id_at(index, k / kDofs)));
}

void refuse_overflowed_case(const CaseResult& r, std::size_t overflowed_bar, const brq_model::Index& index) {
  refuse_overflowed_displacements(r.case_id, r.u_full, index);
  // A value equal to the bar count means no bar was flagged, and this is skipped.
  if (overflowed_bar < r.bar_forces.size()) {
    const auto& f = r.bar_forces.f_local(overflowed_bar);
    // When every end force is finite, the flagged bar's fault must lie in its span loads.
    const bool ends_fit = std::all_of(f.begin(), f.end(), [](double x) { return std::isfinite(x); });
    throw_result_overflow(r.case_id, brq_model::fmt("{} of bar {}", ends_fit ? "span loads" : "end forces",
                                                    r.bar_forces.bar_id(overflowed_bar)));
  }
  constexpr std::size_t kDofs = brq_assembly::kDofsPerNode;
  // Reactions use the same node-major layout, named by force words instead of displacement words.
  if (const std::size_t k = position_of_non_finite(r.reactions); k < r.reactions.size())
    throw_result_overflow(r.case_id, brq_model::fmt("reaction {} at node {}", brq_assembly::force_word(k % kDofs),
                                                    brq_assembly::node_id_at(index, k / kDofs)));
}

}  // namespace brq_analysis::detail
