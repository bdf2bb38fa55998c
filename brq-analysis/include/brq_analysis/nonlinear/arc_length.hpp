// Cylindrical arc-length tracing of one load case scaled by λ on the co-rotational system: each
// step advances a fixed Euclidean length of the free-DOF increment, the corrector solves the
// constraint's quadratic for δλ, and every converged point carries the negative-pivot count of
// its tangent so that passed limit points show.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "brq_analysis/corot/corot_system.hpp"
#include "brq_analysis/corot/nonlinear_error.hpp"
#include "brq_analysis/nonlinear/start_refusals.hpp"
#include "brq_model/model.hpp"
#include "brq_model/typed_error.hpp"

namespace brq_analysis::nonlinear {

// Python-layer defaults: arc_length required, 100, 20, 1e-10, 0, 8, 0, +inf, +inf.
struct ArcOptions {
  double arc_length = 0.0;
  std::uint64_t max_steps = 100;
  std::uint64_t max_iterations = 20;  // corrector iterations per attempt
  double tol_rel = 1e-10;
  double tol_abs = 0.0;
  std::uint64_t max_cuts = 8;            // halvings per step
  std::uint64_t desired_iterations = 0;  // 0: no step adaptation
  double stop_lambda = std::numeric_limits<double>::infinity();
  double stop_disp_inf = std::numeric_limits<double>::infinity();
};

struct ArcPoint {
  std::vector<double> state;  // six per node, blocked components 0
  double lambda = 0.0;
  std::uint64_t n_neg = 0;
};

struct ArcTrace {
  std::vector<ArcPoint> points;            // point 0: the unloaded start
  std::vector<std::uint64_t> crossings;    // i ≥ 1 whose n_neg differs from point i − 1
  std::vector<std::int64_t> node_ids;
  std::uint64_t total_iterations = 0;
  std::uint64_t total_cuts = 0;
};

struct ArcStepFailure {
  ArcTrace trace;
  std::uint64_t step = 0;
  double delta_l = 0.0;
  std::uint64_t cuts = 0;
  std::uint64_t iterations = 0;
  // The last residual the attempt formed and its tolerance; +inf and 0 when it formed none.
  double residual = 0.0;
  double tol = 0.0;
  bool singular_tangent = false;  // the attempt converged; the tangent at its point has a zero pivot
  bool evaluated = true;          // the attempt formed a residual (false: it failed at its predictor)
  // The element that failed at the attempt's next point, ending it.
  std::optional<corot::EvalFailure> element_failure;
};

struct ArcErrorKinds {
  using BadOptions = refusal::BadOptions;
  using Corot = refusal::Corot;
  using ZeroLoadDirection = refusal::ZeroLoadDirection;
  using NotPositiveDefiniteAtStart = refusal::NotPositiveDefiniteAtStart;
  struct StepFailed {
    std::shared_ptr<const ArcStepFailure> failure;
  };
  using Payload = std::variant<BadOptions, Corot, ZeroLoadDirection, NotPositiveDefiniteAtStart, StepFailed>;

  static std::string render(const Payload& payload);
};

class ArcError : public brq_model::TypedError<ArcErrorKinds> {
 public:
  using TypedError::TypedError;
};

// Throws ArcError.
ArcTrace arc_length_trace(const brq_model::Model& model, const ArcOptions& options);

}  // namespace brq_analysis::nonlinear
