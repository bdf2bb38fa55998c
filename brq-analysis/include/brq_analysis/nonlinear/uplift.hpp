// Unilateral (DECOL) supports and elastoplastic support yield caps by one active set around the
// linear static pipeline. Each pass rewrites the supports of a copy of the model (a managed DOF is
// blocked only while it sticks), adds the slip forces and the plastic offsets, solves, and flips
// every DOF whose result breaks its law; a case is done when a pass flips nothing. The plastic
// offsets carry over from one load case to the next: the cases form a loading history.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "brq_analysis/results/static_results.hpp"
#include "brq_model/model.hpp"

namespace brq_analysis {

// The reaction of support component (node, dof) is at most ±f_y; beyond it the support yields.
struct SupportYieldCap {
  brq_model::Id node = 0;
  std::uint64_t dof = 0;  // 0..5 = dx..rz
  double f_y = 0.0;
  friend bool operator==(const SupportYieldCap&, const SupportYieldCap&) = default;
};

struct UpliftResults {
  StaticResults results;        // one non-superposable case per model case
  std::vector<double> offsets;  // final plastic offset per cap, in cap order
};

// `cap`: passes allowed per load case, by default 2 × (managed DOFs) + 10. Throws AnalysisError.
UpliftResults solve_static_uplift_plastic_capped(const brq_model::Model& model,
                                                 std::span<const SupportYieldCap> caps,
                                                 std::optional<std::uint64_t> cap);

}  // namespace brq_analysis
