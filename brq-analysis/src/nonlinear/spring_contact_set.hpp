// The contact finish of the yielding springs: where the correction passes crawl, the set of springs
// in contact (their stiffness acting) and held at a bound of their reaction (the bound applied as a
// load) is searched by Newton steps that move every wrong spring at once, each a numeric
// refactorisation on one symbolic analysis, and the answer handed back as corrections.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "brq_analysis/nonlinear/plastic_soil.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_assembly/node_rotations.hpp"
#include "brq_model/model.hpp"
#include "nonlinear/initial_stress.hpp"
#include "nonlinear/spring_state.hpp"

namespace brq_analysis::nonlinear {

struct SpringSet {
  const brq_model::Model& model;
  std::span<const SoilSpring> springs;
  std::span<const std::optional<std::size_t>> support;   // the support giving each spring's stiffness
  std::span<const double> stiffness;
  std::span<const std::optional<std::size_t>> position;  // node position, absent when not in the model
  const brq_assembly::NodeRotations& rotations;
};

// Spring i's displacement along its support-frame component (0 when its node is not in the model).
double spring_displacement(const SpringSet& set, std::size_t i, std::span<const double> u_full);

// Throws the no-equilibrium refusal of `load_case`: the loads move the structure away from the
// springs at their lower bound (`lifts`) and/or beyond those at their upper bound (`drives`).
[[noreturn]] void refuse_no_spring_equilibrium(const brq_model::LoadCase& load_case, bool lifts, bool drives);

// True when the springs can be switched one by one: each takes its stiffness from a support
// component of its own, and none is negative (a softening spring has no convex energy).
bool springs_switchable(const SpringSet& set);

// The finish of every case of one call: the springs that move, and the factor of their sets on the
// symbolic analysis of the pipeline's stiffness, made once.
class SpringContactFinish {
 public:
  SpringContactFinish(const SpringSet& set, const StaticPipeline& pipe);
  ~SpringContactFinish();
  SpringContactFinish(const SpringContactFinish&) = delete;
  SpringContactFinish& operator=(const SpringContactFinish&) = delete;

  // From the last pass: the answer, each solve counting as a pass; none when the passes run out.
  // Throws the no-equilibrium refusal. `balanced`: spring reactions within their bounds are known to
  // balance the loads on every free motion, so held shares whose forces keep up refuse nothing.
  ActiveSetFinish finish(const brq_model::LoadCase& load_case, const PassState& pass, std::uint64_t passes_left,
                         bool balanced);

 private:
  struct Terms;
  const SpringSet& set_;
  const StaticPipeline& pipe_;
  std::unique_ptr<Terms> terms_;
};

}  // namespace brq_analysis::nonlinear
