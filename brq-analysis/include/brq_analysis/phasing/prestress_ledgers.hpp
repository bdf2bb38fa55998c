// The accumulated state of a staging run split by origin: permanent loads, prestress at
// tensioning, deferred prestress losses; and the state with those origins weighted.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "brq_analysis/results/case_result.hpp"
#include "brq_model/model.hpp"

namespace brq_analysis::phasing {

struct PrestressLedgers {
  CaseResult s_g;   // S(G): permanent loads, jacks, support changes, creep, cable increments
  CaseResult s_po;  // S(Po): prestress at tensioning and its instantaneous redistribution
  CaseResult s_dp;  // S(ΔP): deferred prestress losses, with their own sign
  std::optional<std::string> ledger_invalidated_by;  // the first event after which the split fails

  // The final state with S(G), S(Po), S(ΔP) weighted by w_g, w_po, w_dp:
  // x + (w_g − 1)·g + (w_po − 1)·p + (w_dp − 1)·d, in that order, no fused products. The bars'
  // span terms combine the same way; their carried loads gain the ledgers' scaled copies.
  // Throws AnalysisError: a non-finite weight (w_g first), invalidated ledgers, a ledger whose
  // layout differs from the final state's; then a combined value past the largest double (finite
  // states, finite weights, a sum that is not), Assembly overflow "weighted phasing state: summed
  // onto the final state, the … passes the largest finite number" naming the first such value,
  // a node by its id in `model`.
  CaseResult weighted(const CaseResult& final_state, const brq_model::Model& model, double w_g, double w_po,
                      double w_dp) const;

  // Whether prestress (S(Po) or S(ΔP)) has moved full DOF i: a state-derived increment there
  // cannot be split by origin.
  bool prestress_displaced(std::size_t i) const { return s_po.u_full[i] != 0.0 || s_dp.u_full[i] != 0.0; }

  friend bool operator==(const PrestressLedgers&, const PrestressLedgers&) = default;
};

}  // namespace brq_analysis::phasing
