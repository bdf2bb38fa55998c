// Second-order elastic (P-Delta) analysis of one load case, and the buckling multiplier found by
// inertia bisection of the pencil K_e − KG(N_cte) − λ·KG(N_var). Both read stability from the
// pivots of a sparse LDLᵀ factorisation refactorised on one symbolic analysis.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/results/static_results.hpp"
#include "brq_model/model.hpp"
#include "brq_model/typed_error.hpp"

namespace brq_analysis::nonlinear {

// Shared by both analyses; the Python layer passes 30, 1e-12, 1e-10, 1e-12, 1e12.
struct SecondOrderOptions {
  std::uint64_t max_iterations = 30;  // tangent factorisations
  double tol_rel_du = 1e-12;
  double tol_rel_res = 1e-10;
  double lambda_tol_rel = 1e-12;  // bisection only
  double lambda_max = 1e12;       // bisection only
};

using SecondOrderTrace = std::vector<std::pair<double, double>>;  // (rel_du, rel_res) per iteration

struct SecondOrderSolution {
  StaticResults results;  // one case, non-superposable
  SecondOrderTrace trace;
  std::uint64_t iterations = 0;  // = trace.size(); 0 when the linear axial field is zero
};

struct SecondOrderErrorKinds {
  struct BadOptions {
    std::string rule;
  };
  struct CaseOutOfRange {
    std::string role;  // "solved", "variable", "constant"
    std::uint64_t position = 0;
    std::uint64_t count = 0;
  };
  struct Unsupported {
    std::string what;
    std::string lifted_by;
  };
  struct ZeroAxialVariable {
    std::uint64_t position = 0;
  };
  struct NotPositiveDefinite {
    std::optional<std::uint64_t> constant_case;
  };
  struct NoInertiaFlip {
    double lambda_max = 0.0;
  };
  struct Indefinite {
    std::uint64_t iteration = 0;  // 1-based
    std::uint64_t negative_pivots = 0;
  };
  struct NotConverged {
    std::uint64_t iterations = 0;
    double tol_rel_du = 0.0;
    double tol_rel_res = 0.0;
    SecondOrderTrace trace;
  };
  struct Analysis {
    AnalysisError error;
  };

  using Payload = std::variant<BadOptions, CaseOutOfRange, Unsupported, ZeroAxialVariable,
                               NotPositiveDefinite, NoInertiaFlip, Indefinite, NotConverged, Analysis>;

  static std::string render(const Payload& payload);
};

class SecondOrderError : public brq_model::TypedError<SecondOrderErrorKinds> {
 public:
  using TypedError::TypedError;
};

// Throws SecondOrderError BadOptions for the first violated rule (fields in declaration order).
void validate_options(const SecondOrderOptions& options);

// Case `case_position` (0-based) iterated to [K_e − KG(N(u))]·u = F; throws SecondOrderError.
// Bar forces include the geometric share: f_local = K_l·d_l − KG_l(N)·d_l − fixed-end forces.
SecondOrderSolution solve_second_order(const brq_model::Model& model, std::size_t case_position,
                                       const SecondOrderOptions& options);

// The smallest λ > 0 at which K_e − KG(N_cte) − λ·KG(N_var) stops being positive definite;
// throws SecondOrderError.
double buckling_lambda_bisection(const brq_model::Model& model, std::optional<std::size_t> cte_case,
                                 std::size_t var_case, const SecondOrderOptions& options);

}  // namespace brq_analysis::nonlinear
