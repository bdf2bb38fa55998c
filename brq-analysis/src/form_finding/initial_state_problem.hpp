// The prepared initial-state problem: a working copy of the model with the unknowns resolved, the
// frame stiffness and the unit bar loads built once, and the three operations of a Gauss-Newton
// step (evaluate a value set, factor the coupled tangent, solve the Jacobian columns).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "brq_analysis/form_finding/cable_state.hpp"
#include "brq_analysis/form_finding/initial_state.hpp"
#include "brq_analysis/form_finding/jacobi_svd.hpp"
#include "brq_assembly/dof_map.hpp"
#include "brq_solver/factors.hpp"

namespace brq_analysis::form_finding {

struct ResolvedUnknown {
  FormUnknown::Kind kind = FormUnknown::Kind::Cable;
  std::size_t position = 0;       // in the model's cable or bar list
  double length = 0.0;            // bars: reference length L
  std::size_t load_position = 0;  // bars: its imposed strain in the working case
};

struct ResolvedTarget {
  std::vector<EquationTerm> terms;  // the global displacement it reads; empty on a blocked DOF
  std::size_t node = 0;
  std::size_t component = 0;
  double value = 0.0;
};

// One evaluated value set.
struct Evaluation {
  cable_static::CableStaticResults state;
  std::vector<double> deviations;
  double measure = 0.0;  // largest |deviation|; NaN when any is not finite
};

class InitialStateProblem {
 public:
  // Validation and preparation in the documented order; throws FormFindingError.
  InitialStateProblem(const brq_model::Model& model, std::span<const FormUnknown> unknowns,
                      std::span<const FormTarget> targets, std::span<const double> init,
                      const FormFindingOptions& options);

  // Writes the values into the working model and solves it; throws CableStaticError.
  Evaluation evaluate(std::span<const double> values);
  // Every cable at an evaluated state (model cable order); a kernel failure is Equilibrium.
  std::vector<CableStateRecord> cables_at(const Evaluation& at) const;
  // The coupled frame-plus-cable tangent there, factored; failures are Tangent.
  brq_solver::LdltFactor factor_tangent(std::span<const CableStateRecord> cables) const;
  // One column per unknown: the target-DOF responses to a unit change of the unknown.
  Columns jacobian(std::span<const CableStateRecord> cables, const brq_solver::LdltFactor& tangent) const;
  // The step length cap of each unknown (0: none).
  std::vector<double> step_caps(std::span<const CableStateRecord> cables, std::span<const double> values) const;

  bool is_cable(std::size_t k) const { return unknowns_[k].kind == FormUnknown::Kind::Cable; }
  double tolerance() const { return tolerance_; }
  double span_scale() const { return span_scale_; }
  std::size_t target_count() const { return targets_.size(); }

 private:
  const FormFindingOptions& options_;
  brq_model::Model working_;
  brq_model::Index index_;
  std::vector<ResolvedUnknown> unknowns_;
  std::vector<ResolvedTarget> targets_;
  std::vector<brq_model::Vec3> coords_;
  brq_assembly::DofMap dofs_;
  brq_assembly::NodeRotations rotations_;
  brq_solver::CscMatrix frame_;
  std::vector<std::vector<double>> unit_bar_loads_;  // per unknown; empty for cables
  double span_scale_ = 1.0;
  double tolerance_ = 0.0;
};

}  // namespace brq_analysis::form_finding
