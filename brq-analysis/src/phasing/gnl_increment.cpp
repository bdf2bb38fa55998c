// The non-linear staged increment: the guards every regime shares, the working model, and the
// dispatch to the second-order or co-rotational solver.
#include "gnl_increment.hpp"

#include <stdexcept>

#include "brq_analysis/analysis_error.hpp"

namespace brq_analysis::gnl_increment {

namespace {

void refuse_active_cables(const phasing::ActiveView& view, phasing::AnalysisRegime regime) {
  if (view.cables.empty()) return;
  throw AnalysisError(
      AnalysisError::Regime{{phasing::RegimeReject::RegimeSwitch, phasing::active_cables_refusal(regime)}});
}

}  // namespace

CaseResult solve_gnl(const phasing::PhasingCtx& ctx, const phasing::ActiveView& view, const CaseResult& acc,
                     phasing::AnalysisRegime regime, std::vector<brq_model::Load> loads, SecondOrderProfile* profile) {
  if (loads.empty()) {
    refuse_active_cables(view, regime);
    return ctx.zero_increment();
  }
  phasing::guard_increment_loads(view, ctx.model(), loads);
  refuse_active_cables(view, regime);
  phasing::PhasingCtx::WorkingModel working = ctx.working_model_of(view);
  if (working.model.bars.empty()) return ctx.zero_increment();
  switch (regime) {
    case phasing::AnalysisRegime::SecondOrder:
      return solve_increment_second_order(ctx, working.model, acc, std::move(loads), profile);
    case phasing::AnalysisRegime::Corotational:
      return solve_increment_corotational(ctx, std::move(working.model), acc, std::move(loads));
    case phasing::AnalysisRegime::Linear:
      break;
  }
  throw std::logic_error("phasing: the non-linear increment reached under the linear regime");
}

}  // namespace brq_analysis::gnl_increment

namespace brq_analysis::phasing {

CaseResult PhasingCtx::solve_increment_gnl(const ActiveView& view, const CaseResult& acc, AnalysisRegime regime,
                                           std::vector<brq_model::Load> loads) const {
  return gnl_increment::solve_gnl(*this, view, acc, regime, std::move(loads));
}

}  // namespace brq_analysis::phasing
