// Ruin load: the smallest multiplier of the one load case at which the co-rotational structure
// reaches its first limit or failure point, bracketed by geometric growth and bisection of probes
// that are certified stable only when Newton converges and the tangent has no negative pivot.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "brq_analysis/corot/corot_system.hpp"
#include "brq_analysis/corot/nonlinear_error.hpp"
#include "brq_analysis/nonlinear/start_refusals.hpp"
#include "brq_analysis/nonlinear/pattern_tools.hpp"
#include "brq_model/model.hpp"
#include "brq_model/typed_error.hpp"

namespace brq_analysis::nonlinear {

// The co-rotational fields, then the search; Python-layer defaults 30, 1e-10, 0, 1e-12, 0, 4, 40,
// 1.0, 2.0, 1e12, 1e-6. The energy tolerances are validated, not used.
struct RuinOptions {
  std::uint64_t max_iterations = 30;
  double tol_rel = 1e-10;
  double tol_abs = 0.0;
  double tol_energy_rel = 1e-12;
  double tol_energy_abs = 0.0;
  std::uint64_t substeps = 4;
  std::uint64_t max_backtracks = 40;
  double lambda_init = 1.0;
  double growth = 2.0;
  double lambda_max = 1e12;
  double lambda_tol_rel = 1e-6;
};

struct CorotState {
  std::vector<double> u;       // free DOFs
  std::vector<double> u_full;  // six per node
  corot::Evaluations evals;
};

struct RuinOracle {
  struct TangentIndefinite {
    double lambda = 0.0;
    std::uint64_t n_neg = 0;
  };
  struct SingularTangent {
    double lambda = 0.0;
  };
  struct Diverged {
    double lambda = 0.0;
    std::uint64_t iters = 0;
    double residual = 0.0;
  };
  std::variant<TangentIndefinite, SingularTangent, Diverged> evidence;

  double lambda() const;
  // "TangentIndefinite", "SingularTangent" or "Diverged".
  const char* tag() const;
};

struct RuinLoadResult {
  RuinOracle oracle;
  std::vector<double> state;  // six per node at lambda_lower
  std::vector<std::int64_t> node_ids;
  double lambda_lower = 0.0;
  double lambda_upper = 0.0;
  std::uint64_t probes = 0;
};

struct RuinErrorKinds {
  using BadOptions = refusal::BadOptions;
  using Corot = refusal::Corot;
  using ZeroLoadDirection = refusal::ZeroLoadDirection;
  using NotPositiveDefiniteAtStart = refusal::NotPositiveDefiniteAtStart;
  struct NoFailure {
    double lambda_max = 0.0;
  };
  using Payload = std::variant<BadOptions, Corot, ZeroLoadDirection, NotPositiveDefiniteAtStart, NoFailure>;

  static std::string render(const Payload& payload);
};

class RuinError : public brq_model::TypedError<RuinErrorKinds> {
 public:
  using TypedError::TypedError;
};

// A probe: stable with the state at the target, or the oracle with the multiplier where it fired
// and the last substep of this probe that was certified.
struct ProbeOutcome {
  std::optional<RuinOracle> oracle;  // absent: stable
  std::optional<std::pair<double, CorotState>> certified;
  CorotState state;  // the stable state at the target
};

// Ramps λ_lo → λ_target in `substeps` from `state` (a copy of the certified state). Throws
// corot::NonlinearError for a failing tangent assembly or a solver failure other than a zero pivot.
ProbeOutcome ruin_probe(const corot::CorotSystem& sys, FactorSlots& slots, CorotState state, NewtonScratch& scratch,
                        const RuinOptions& options, double lambda_lo, double lambda_target);

// Throws RuinError.
RuinLoadResult ruin_load(const brq_model::Model& model, const RuinOptions& options);

}  // namespace brq_analysis::nonlinear
