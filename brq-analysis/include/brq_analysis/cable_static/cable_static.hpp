// Static equilibrium of a linear frame carrying exact elastic catenary cables under the model's
// one load case: full Newton with load substeps and a halving line search.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "brq_analysis/cable_static/cable_static_error.hpp"
#include "brq_analysis/results/static_results.hpp"
#include "brq_cable/kernel.hpp"
#include "brq_model/model.hpp"

namespace brq_analysis::cable_static {

struct CableStaticOptions {
  brq_cable::CatenaryOptions kernel;  // every cable solve, unchanged
  std::uint32_t max_iterations = 60;  // Newton steps per substep
  double tol_rel = 1e-10;
  std::uint32_t substeps = 1;
  std::uint32_t max_backtracks = 40;  // trial steps per Newton step
};

struct CableForceRecord {
  std::int64_t cable_id = 0;
  std::array<double, 3> f1{};  // force of the cable on anchor 1, global
  std::array<double, 3> f2{};
  double h = 0.0;
  double t1 = 0.0;
  double t2 = 0.0;
  brq_cable::kernel::CableRegime regime = brq_cable::kernel::CableRegime::Exact;
  bool taut_series = false;
};

struct CableStaticResults {
  StaticResults results;  // one non-superposable case; reactions include the cable pulls
  std::vector<CableForceRecord> cable_forces;  // model cable order
  std::uint64_t iterations = 0;                // Newton steps over all substeps
};

// `warm_start`: six global displacements per node, for instance the u_full of an earlier state.
// Throws CableStaticError.
CableStaticResults solve_cable_static_impl(const brq_model::Model& model, const CableStaticOptions& options,
                                           std::optional<std::span<const double>> warm_start = std::nullopt);

}  // namespace brq_analysis::cable_static
