// Fixed values of the nonlinear option records as the Python layer fills them.
#include "analysis_options.hpp"

#include <algorithm>
#include <limits>

#include "brq_py/cables.hpp"

namespace brasquel {

// Clamps rather than wraps. 5000000000 gives 4294967295, and values already in range pass
// unchanged.
std::uint32_t saturated_u32(std::uint64_t value) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

// Starts from kPythonCatenaryOptions and overwrites only the kernel's tol_rel with newton_tol. The
// fields follow positionally: kernel, saturated iterations, tol_rel, saturated substeps, then a
// fixed 40.
brq_analysis::cable_static::CableStaticOptions cable_static_options(std::uint64_t max_iterations, double tol_rel,
                                                                    std::uint64_t substeps, double newton_tol) {
  brq_cable::CatenaryOptions kernel = kPythonCatenaryOptions;
  kernel.tol_rel = newton_tol;
  return {kernel, saturated_u32(max_iterations), tol_rel, saturated_u32(substeps), 40};
}

// The caller picks only the outer loop and tolerances. The SVD rank tolerance (1e-10), the 8
// halvings and the inner cable solve (60 iterations, 1 substep) are fixed. max_iterations is
// stored unsaturated.
brq_analysis::form_finding::FormFindingOptions form_finding_options(std::uint64_t max_iterations, double tol_dev_rel,
                                                                    double inner_tol_rel,
                                                                    double inner_newton_tol_rel,
                                                                    bool least_squares) {
  brq_analysis::form_finding::FormFindingOptions options;
  options.max_iterations = max_iterations;
  options.tol_dev_rel = tol_dev_rel;
  options.svd_rank_tol = 1e-10;
  options.max_halvings = 8;
  options.cable = cable_static_options(60, inner_tol_rel, 1, inner_newton_tol_rel);
  options.least_squares = least_squares;
  return options;
}

// Uses the same fixed inner cable settings and SVD rank tolerance as form_finding_options.
brq_analysis::reglage::ReglageOptions reglage_options(std::uint64_t max_outer, double tol_drift_rel,
                                                      double tol_feas_rel, double inner_tol_rel,
                                                      double inner_newton_tol_rel) {
  return {.cable = cable_static_options(60, inner_tol_rel, 1, inner_newton_tol_rel),
          .max_outer = max_outer,
          .tol_drift_rel = tol_drift_rel,
          .tol_feas_rel = tol_feas_rel,
          .svd_rank_tol = 1e-10};
}

// Positional fill, with the last two fields fixed at 1e-12 and 1e12.
brq_analysis::nonlinear::SecondOrderOptions second_order_options(std::uint64_t max_iterations, double tol_rel_du,
                                                                 double tol_rel_res) {
  return {max_iterations, tol_rel_du, tol_rel_res, 1e-12, 1e12};
}

// Reuses SecondOrderOptions with 30 iterations and tolerances 1e-12 and 1e-10. The caller's lambda
// tolerance and maximum fill the two slots that second_order_options fixes.
brq_analysis::nonlinear::SecondOrderOptions bisection_options(double lambda_tol_rel, double lambda_max) {
  return {30, 1e-12, 1e-10, lambda_tol_rel, lambda_max};
}

}  // namespace brasquel
