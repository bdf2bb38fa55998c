// The cable tuning path's prepared model: numbering, frame stiffness, template loads and the
// working model whose single case carries the base loads and the applied factors.
#pragma once

#include <vector>

#include "brq_analysis/form_finding/cable_state.hpp"
#include "brq_analysis/reglage/reglage.hpp"
#include "brq_analysis/static/case_recovery.hpp"
#include "brq_assembly/bar_kinematics.hpp"
#include "brq_assembly/load_vectors.hpp"

namespace brq_analysis::reglage {

class CableTuning {
 public:
  // Preparation in order: base cases, numbering and frame stiffness, template loads; throws
  // CableBaseCases or Linear.
  CableTuning(const brq_model::Model& model, const ResolvedRequest& resolved, const ReglageOptions& options);

  // Applies the factors and solves the equilibrium, cold; a failure is CableSolve.
  cable_static::CableStaticResults measure(const std::vector<double>& x);

  std::vector<double> observables(const cable_static::CableStaticResults& state) const;

  // One row per target: the derivative of its observable with respect to each factor at the
  // equilibrium `state` of the factors last measured.
  std::vector<std::vector<double>> sensitivities(const cable_static::CableStaticResults& state) const;

 private:
  BarEndState bar_state(std::size_t bar, const std::vector<double>& du) const;
  std::vector<double> reaction_increment(const std::vector<double>& du,
                                         const std::vector<form_finding::CableStateRecord>& cables,
                                         const std::vector<double>& explicit_load) const;
  double tension_rate(const form_finding::CableStateRecord& c, const std::vector<double>& du, std::size_t unknown,
                      std::size_t cable) const;

  const ResolvedRequest& resolved_;
  const ReglageOptions& options_;
  brq_model::Index index_;
  brq_assembly::DofMap dofs_;
  brq_assembly::NodeRotations rotations_;
  std::vector<brq_assembly::BarKinematics> bars_;
  brq_solver::CscMatrix frame_;
  std::vector<brq_assembly::LoadVectors> templates_;  // per unknown; empty for cables
  std::vector<const std::vector<brq_model::Load>*> template_loads_;
  std::vector<brq_model::Vec3> coords_;
  brq_model::Model working_;
  std::size_t base_loads_ = 0;
};

}  // namespace brq_analysis::reglage
