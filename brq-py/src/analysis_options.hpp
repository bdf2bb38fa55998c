// The option records the Python layer hands to the nonlinear drivers: each builder fills the
// values Python exposes and the fixed ones it does not.
#pragma once

#include <cstdint>

#include "brq_analysis/cable_static/cable_static.hpp"
#include "brq_analysis/form_finding/initial_state.hpp"
#include "brq_analysis/nonlinear/second_order.hpp"
#include "brq_analysis/reglage/reglage_records.hpp"

namespace brasquel {

// Counts beyond a 32-bit option field saturate instead of wrapping to a small value.
std::uint32_t saturated_u32(std::uint64_t value);

// The cable-static Newton of every Python entry: backtracking cap 40.
brq_analysis::cable_static::CableStaticOptions cable_static_options(std::uint64_t max_iterations, double tol_rel,
                                                                    std::uint64_t substeps,
                                                                    double newton_tol = 1e-12);

// Form finding: SVD rank tolerance 1e-10, 8 step halvings, inner cable statics (60, inner_tol_rel,
// 1, 40) with the catenary Newton tolerance inner_newton_tol_rel.
brq_analysis::form_finding::FormFindingOptions form_finding_options(std::uint64_t max_iterations, double tol_dev_rel,
                                                                    double inner_tol_rel,
                                                                    double inner_newton_tol_rel,
                                                                    bool least_squares);

// Reglage: SVD rank tolerance 1e-10, inner cable statics (60, inner_tol_rel, 1, 40) with the
// catenary Newton tolerance inner_newton_tol_rel.
brq_analysis::reglage::ReglageOptions reglage_options(std::uint64_t max_outer, double tol_drift_rel,
                                                      double tol_feas_rel, double inner_tol_rel,
                                                      double inner_newton_tol_rel);

// Second order and buckling bisection share one record; each fixes the fields it does not expose.
brq_analysis::nonlinear::SecondOrderOptions second_order_options(std::uint64_t max_iterations, double tol_rel_du,
                                                                 double tol_rel_res);
brq_analysis::nonlinear::SecondOrderOptions bisection_options(double lambda_tol_rel, double lambda_max);

}  // namespace brasquel
