// Building a staging run, replaying a timeline on it and turning it into its result.
#include <memory>

#include "brq_analysis/phasing/phasage_run.hpp"
#include "brq_analysis/static/static_pipeline.hpp"

namespace brq_analysis::phasing {

PhasageRun PhasageRun::new_with_kernel(std::shared_ptr<const brq_model::Model> model,
                                       std::shared_ptr<const brq_model::creep::TimeDependentConcrete> law,
                                       CreepKernel kernel, double t0) {
  refuse_cable_elements(*model, "the phasage timeline driver (phasing v1)",
                        "E6 (landed): run the cable-aware driver — PhasageRun::new_with_cables / "
                        "solve_phasage_cables");
  PhasingCtx ctx = PhasingCtx::create(std::move(model), std::move(law), t0);
  ctx.set_kernel(std::move(kernel));
  PhasingState state = PhasingState::create(ctx);
  return PhasageRun(std::move(ctx), std::move(state));
}

void PhasageRun::run(const std::vector<PhaseEvent>& events) {
  for (const PhaseEvent& event : events) apply(event);
}

PhasageResult PhasageRun::into_result() && {
  PhasageResult out;
  out.etats = std::move(state_.etats);
  out.acc = std::move(state_.acc);
  out.ledgers = std::move(state_.ledgers);
  out.placements.reserve(state_.placements.size());
  for (auto& [node, record] : state_.placements) out.placements.push_back(std::move(record));
  out.section_stages = std::move(state_.section_stages);
  out.regime_stamps = std::move(state_.regime_stamps);
  return out;
}

PhasageResult solve_phasage_with_kernel(const brq_model::Model& model,
                                        const brq_model::creep::TimeDependentConcrete& law,
                                        const CreepKernel& kernel, const std::vector<PhaseEvent>& events,
                                        double t0) {
  PhasageRun run = PhasageRun::new_with_kernel(std::make_shared<const brq_model::Model>(model),
                                               std::make_shared<const brq_model::creep::TimeDependentConcrete>(law),
                                               kernel, t0);
  run.run(events);
  return std::move(run).into_result();
}

}  // namespace brq_analysis::phasing
