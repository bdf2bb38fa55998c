// The older staging methods of `Model`: a load case held while the concrete creeps over given or
// generated dates, and a list of `Stage` objects solved as accumulated increments. Each returns a
// plain `Results` whose case i is the i-th accumulated state.
#include <string>
#include <utility>
#include <vector>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/phasing/creep_phasing.hpp"
#include "brq_analysis/phasing/staged_construction.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/words.hpp"
#include "brq_py/concrete.hpp"
#include "brq_py/engine_errors.hpp"
#include "brq_py/legacy_stage.hpp"
#include "brq_py/results.hpp"
#include "model_methods.hpp"

namespace brasquel {

namespace {

namespace ph = brq_analysis::phasing;
using brq_analysis::AnalysisError;
using brq_model::creep::TimeDependentConcrete;
using ConcreteArg = Borrowed<TimeDependentConcrete>;

Ref creep_results(const PyModel& self, ph::CreepPhasingResult result) {
  return make_results(brq_analysis::StaticResults::from_snapshots(self.model, std::move(result.states)));
}

Ref solve_creep_phasing(const PyModel& self, const ConcreteArg& concrete, double t0,
                        const std::vector<double>& dates, std::uint64_t case_position) {
  ph::CreepPhasingResult result = engine_call<AnalysisError>(
      "creep phasing failed: ", [&] { return ph::solve_creep_phasing(self.model, *concrete, dates, case_position, t0); });
  return creep_results(self, std::move(result));
}
constexpr Method kSolveCreepPhasing{
    Sig{"solve_creep_phasing", instance<TimeDependentConcrete, concrete_class>("concrete"), f64("t0"),
        arg("dates", convert::f64_list), u64("case", 0)},
    &solve_creep_phasing,
    "Hold the load case at position `case` from the loading age `t0` (days) while the concrete\n"
    "creeps and shrinks; returns a `Results` whose case i is the accumulated state at `dates[i]`."};

Ref solve_creep_phasing_auto(const PyModel& self, const ConcreteArg& concrete, double t0, double t_end,
                             const std::string& scheme, double d0, std::uint64_t case_position) {
  const std::string word = brq_model::ascii_lower(scheme);
  ph::DateScheme chosen = ph::DateScheme::Construction;
  if (word == "aging") {
    chosen = ph::DateScheme::Aging;
  } else if (word != "construction") {
    throw TextError(brq_model::fmt("date scheme must be 'construction' or 'aging', got '{}'", word));
  }
  ph::CreepPhasingResult result = engine_call<AnalysisError>("creep phasing failed: ", [&] {
    return ph::solve_creep_phasing_auto(self.model, *concrete, chosen, case_position, t0, t_end, d0);
  });
  return creep_results(self, std::move(result));
}
constexpr Method kSolveCreepPhasingAuto{
    Sig{"solve_creep_phasing_auto", instance<TimeDependentConcrete, concrete_class>("concrete"), f64("t0"),
        f64("t_end"), str("scheme", "construction"), f64("d0", 1.0), u64("case", 0)},
    &solve_creep_phasing_auto,
    "`solve_creep_phasing` over dates generated between `t0` and `t_end`: \"construction\" takes\n"
    "equal steps of 4 to 8 days, \"aging\" steps from `d0` doubling every four steps."};

ph::Stage stage_record(PyObject* object) { return borrow_instance<PyStage>(object, stage_class())->record; }
std::vector<ph::Stage> stage_list(PyObject* object) { return convert::list(object, stage_record); }

Ref solve_staged_construction(const PyModel& self, const std::vector<ph::Stage>& stages) {
  std::vector<brq_analysis::CaseResult> states = engine_call<AnalysisError>(
      "staged construction failed: ", [&] { return ph::solve_staged_construction(self.model, stages); });
  return make_results(brq_analysis::StaticResults::from_snapshots(self.model, std::move(states)));
}
constexpr Method kSolveStagedConstruction{
    Sig{"solve_staged_construction", arg("stages", stage_list)}, &solve_staged_construction,
    "Solve each `Stage` as an increment on the structure active at that stage; returns a\n"
    "`Results` whose case i is the accumulated state after `stages[i]`."};

}  // namespace

std::vector<PyMethodDef> model_legacy_staging_methods() {
  return {reader<PyModel, kSolveCreepPhasing>(), reader<PyModel, kSolveCreepPhasingAuto>(),
          reader<PyModel, kSolveStagedConstruction>()};
}

}  // namespace brasquel
