// Steps shared by the path-following drivers on the co-rotational system: the unloaded start,
// evaluation at a load factor and the factorisation of a tangent. Corot-layer failures are
// thrown as corot::NonlinearError for the caller to wrap.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "brq_analysis/corot/corot_system.hpp"
#include "brq_analysis/nonlinear/pattern_tools.hpp"

namespace brq_analysis::nonlinear::detail {

struct CorotStart {
  corot::CorotSystem sys;
  corot::Evaluations evals;  // at u = 0
  FactorSlots slots;         // holds the tangent at u = 0 when the start is accepted
};

enum class StartRefusal { None, ZeroLoadDirection, NotPositiveDefinite };

struct StartOutcome {
  StartRefusal refusal = StartRefusal::None;
  std::size_t negative_pivots = 0;  // NotPositiveDefinite: 0 for an exactly singular tangent
  std::optional<CorotStart> start;
};

// Build, zero-load check, evaluation and factorisation at u = 0.
StartOutcome start_corot(const brq_model::Model& model);

// The accepted start, or the driver's own refusal (Error has ZeroLoadDirection and
// NotPositiveDefiniteAtStart variants).
template <typename Error>
CorotStart accepted_start(const brq_model::Model& model) {
  StartOutcome start = start_corot(model);
  if (start.refusal == StartRefusal::ZeroLoadDirection) throw Error(typename Error::ZeroLoadDirection{});
  if (start.refusal == StartRefusal::NotPositiveDefinite)
    throw Error(typename Error::NotPositiveDefiniteAtStart{start.negative_pivots});
  return std::move(*start.start);
}

// Factorises the tangent of `evals` (at load factor λ and state u_full) into `slots`, with the
// tangent's skew rest prepared for it: true on
// success, false on an exactly zero pivot. Any other solver failure (a NaN or infinite pivot
// included) throws NonlinearError Analysis.
bool factor_tangent(const corot::CorotSystem& sys, const corot::Evaluations& evals, double lambda,
                    std::span<const double> u_full, FactorSlots& slots);

// The same where a zero pivot is a failure too.
void factor_tangent_strict(const corot::CorotSystem& sys, const corot::Evaluations& evals, double lambda,
                           std::span<const double> u_full, FactorSlots& slots);

// K⁻¹·b with the held factor and its rest.
std::vector<double> solve_held(const FactorSlots& slots, const std::vector<double>& b);

struct Evaluated {
  corot::Evaluations evals;
  double r_norm = 0.0;
  double tol = 0.0;
};

// eval_all at u (u_full then holds its six-per-node form), then the residual against the load at
// λ; the first failing element when one fails.
std::variant<Evaluated, corot::EvalFailure> evaluate_at(const corot::CorotSystem& sys, const std::vector<double>& u,
                                                        double lambda, double tol_rel, double tol_abs,
                                                        NewtonScratch& scratch, std::vector<double>& u_full);

}  // namespace brq_analysis::nonlinear::detail
