// The staging runs of `Model`: a timeline run fresh, resumed from a snapshot, split into variants
// or chained, with or without cable elements. Each binds, takes shared access to the model,
// converts its arguments, calls one engine entry and turns its result into `Phasage` objects.
#include <string>
#include <utility>
#include <vector>

#include "brq_analysis/analysis_error.hpp"
#include "brq_io/io_error.hpp"
#include "brq_io/snapshot.hpp"
#include "brq_model/hereditary/hereditary_error.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/words.hpp"
#include "brq_py/concrete.hpp"
#include "brq_py/engine_errors.hpp"
#include "brq_py/nonlinear.hpp"
#include "brq_py/staging.hpp"
#include "model_methods.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

namespace ph = brq_analysis::phasing;
using brq_analysis::AnalysisError;
using brq_model::creep::TimeDependentConcrete;
using Concrete = Borrowed<TimeDependentConcrete>;
using Events = std::vector<ph::PhaseEvent>;

constexpr auto concrete_arg = instance<TimeDependentConcrete, concrete_class>;
constexpr auto timeline_arg = instance<PyTimeline, timeline_class>;

std::vector<Borrowed<PyTimeline>> timelines(PyObject* object) {
  return convert::list(object, borrow_arg<PyTimeline, timeline_class>);
}

// The events of every timeline, in order; a timeline given twice contributes twice.
std::vector<Events> event_lists(const std::vector<Borrowed<PyTimeline>>& lines) {
  std::vector<Events> out;
  out.reserve(lines.size());
  for (const Borrowed<PyTimeline>& line : lines) out.push_back(line->events);
  return out;
}

ph::CreepKernel parse_kernel(const std::string& word, const TimeDependentConcrete& law) {
  const std::string lower = brq_model::ascii_lower(word);
  if (lower == "one_shot" || lower == "oneshot") return ph::OneShotKernel{};
  if (lower == "volterra") return ph::VolterraKernel{};
  if (lower == "kelvin" || lower == "kelvin_chain") {
    return engine_call<brq_model::hereditary::HereditaryError, brq_model::creep::ConcreteError>(
        "kelvin_chain kernel fit failed: ", [&]() -> ph::CreepKernel {
          return ph::KelvinChainKernel{brq_model::hereditary::KelvinChain::fit_default(law)};
        });
  }
  throw TextError(brq_model::fmt("unknown creep kernel '{}' (expected one_shot / volterra / kelvin_chain)", lower));
}

// The run rebuilt by `resume` (PhasageRun::resume or resume_with_cables) from a snapshot's JSON
// text, on the caller's model and law: the run never outlives the call, so it holds them without
// owning them.
using ResumeEntry = decltype(&ph::PhasageRun::resume);
ph::PhasageRun resumed_run(const PyModel& self, const Concrete& concrete, const std::string& text,
                           ResumeEntry resume) {
  const ph::PhasingSnapshot snapshot = engine_call<brq_io::IoError>(
      "snapshot parse failed: ", [&] { return brq_io::snapshot_from_json(text).snapshot; });
  const std::shared_ptr<const brq_model::Model> model{std::shared_ptr<const brq_model::Model>{}, &self.model};
  const std::shared_ptr<const TimeDependentConcrete> law{std::shared_ptr<const TimeDependentConcrete>{}, &*concrete};
  return engine_call<AnalysisError>("resume failed: ", [&] { return resume(model, law, snapshot); });
}

Ref with_cable_states(const PyModel& self, ph::PhasageResult result, const std::vector<ph::CablePhaseState>& states) {
  Ref phasage = phasage_to_py(self.model, std::move(result));
  Ref list = values::list_of(states, [](const ph::CablePhaseState& state) {
    return make_instance(cable_phase_state_class(), state);
  });
  return values::tuple(std::move(phasage), std::move(list));
}

Ref solve_phasage(const PyModel& self, const Concrete& concrete, double t0, const Borrowed<PyTimeline>& timeline,
                  const std::string& kernel) {
  const ph::CreepKernel parsed = parse_kernel(kernel, *concrete);
  ph::PhasageResult result = engine_call<AnalysisError>("phasage failed: ", [&] {
    return ph::solve_phasage_with_kernel(self.model, *concrete, parsed, timeline->events, t0);
  });
  return phasage_to_py(self.model, std::move(result));
}
constexpr Method kSolvePhasage{
    Sig{"solve_phasage", concrete_arg("concrete"), f64("t0"), timeline_arg("timeline"), str("kernel", "one_shot")},
    &solve_phasage,
    "Run the timeline from the unstressed model at the clock `t0` (days) under the concrete law;\n"
    "`kernel` \"one_shot\", \"volterra\" or \"kelvin_chain\". Returns a `Phasage`."};

Ref resume_phasage(const PyModel& self, const Concrete& concrete, const std::string& snapshot_json,
                   const Borrowed<PyTimeline>& timeline) {
  ph::PhasageRun run = resumed_run(self, concrete, snapshot_json, &ph::PhasageRun::resume);
  engine_call<AnalysisError>("phasage failed: ", [&] { run.run(timeline->events); });
  return phasage_to_py(self.model, std::move(run).into_result());
}
constexpr Method kResumePhasage{
    Sig{"resume_phasage", concrete_arg("concrete"), str("snapshot_json"), timeline_arg("timeline")},
    &resume_phasage,
    "Continue a run from a saved snapshot (the text of `Phasage.snapshot_json`) with the timeline.\n"
    "Returns a `Phasage`."};

Ref solve_phasage_variants(const PyModel& self, const Concrete& concrete, double t0,
                           const Borrowed<PyTimeline>& prefix, const std::vector<Borrowed<PyTimeline>>& branches) {
  std::vector<ph::PhasageResult> results = engine_call<AnalysisError>("phasage variants failed: ", [&] {
    return ph::solve_phasage_variants(self.model, *concrete, t0, prefix->events, event_lists(branches));
  });
  Ref list = checked(PyList_New(0));
  for (ph::PhasageResult& result : results) {
    Ref item = phasage_to_py(self.model, std::move(result));
    if (PyList_Append(list.get(), item.get()) < 0) rethrow_python_error();
  }
  return list;
}
constexpr Method kSolvePhasageVariants{
    Sig{"solve_phasage_variants", concrete_arg("concrete"), f64("t0"), timeline_arg("prefix"),
        arg("branches", timelines)},
    &solve_phasage_variants,
    "Run the prefix once, then every branch on its own copy of the prefix state. Returns one\n"
    "`Phasage` per branch, in branch order."};

Ref solve_phasage_chain(const PyModel& self, const Concrete& concrete, double t0,
                        const std::vector<Borrowed<PyTimeline>>& stages) {
  ph::PhasageResult result = engine_call<AnalysisError>("phasage chain failed: ", [&] {
    return ph::chain_phasage(self.model, *concrete, event_lists(stages), t0);
  });
  return phasage_to_py(self.model, std::move(result));
}
constexpr Method kSolvePhasageChain{
    Sig{"solve_phasage_chain", concrete_arg("concrete"), f64("t0"), arg("stages", timelines)},
    &solve_phasage_chain, "Run the stages one after the other as one run. Returns a `Phasage`."};

Ref solve_phasage_cables(const PyModel& self, const Concrete& concrete, double t0,
                         const Borrowed<PyTimeline>& timeline) {
  auto [result, states] = engine_call<AnalysisError>("cable phasage failed: ", [&] {
    return ph::solve_phasage_cables(self.model, *concrete, timeline->events, t0);
  });
  return with_cable_states(self, std::move(result), states);
}
constexpr Method kSolvePhasageCables{
    Sig{"solve_phasage_cables", concrete_arg("concrete"), f64("t0"), timeline_arg("timeline")},
    &solve_phasage_cables,
    "Run the timeline on a model with cable elements. Returns (`Phasage`, list of\n"
    "`CablePhaseState` of the active cables, ascending by cable id)."};

Ref resume_phasage_cables(const PyModel& self, const Concrete& concrete, const std::string& snapshot_json,
                          const Borrowed<PyTimeline>& timeline) {
  ph::PhasageRun run = resumed_run(self, concrete, snapshot_json, &ph::PhasageRun::resume_with_cables);
  engine_call<AnalysisError>("cable phasage failed: ", [&] { run.run(timeline->events); });
  const std::vector<ph::CablePhaseState> states =
      engine_call<AnalysisError>("cable state evaluation failed: ", [&] { return run.cable_states(); });
  return with_cable_states(self, std::move(run).into_result(), states);
}
constexpr Method kResumePhasageCables{
    Sig{"resume_phasage_cables", concrete_arg("concrete"), str("snapshot_json"), timeline_arg("timeline")},
    &resume_phasage_cables,
    "Continue a cable-aware run from a saved snapshot. Returns (`Phasage`, list of\n"
    "`CablePhaseState`)."};

// The staged mode over a plastic soil bed is recognised and refused, never run elastically.
Ref solve_phasage_pse(const PyModel&, const Concrete&, double, const Borrowed<PyTimeline>&) {
  throw TextError(AnalysisError(AnalysisError::Staging{ph::StagingRejectKind{
                                    ph::StagingReject::PlasticSoilBed,
                                    "EXEC PHASAGE PSE (staged construction on a PLASTIC/yielding soil bed) is not "
                                    "implemented: the plastic-soil mechanism (SoilSpring / "
                                    "solve_static_plastic_soil) is wired into the STATIC solver only, and a staged "
                                    "plastic-soil increment-wise active-set is future work \u2014 recognized as a "
                                    "distinct execution mode and rejected, NOT silently run through the "
                                    "linear-elastic phasage path. A LINEAR-elastic Bar.soil bed runs correctly "
                                    "through the plain EXEC PHASAGE (solve_phasage)"}})
                      .what());
}
constexpr Method kSolvePhasagePse{
    Sig{"solve_phasage_pse", concrete_arg("concrete"), f64("t0"), timeline_arg("timeline")}, &solve_phasage_pse,
    "The staged run over a plastic soil bed: recognised and always refused."};

}  // namespace

std::vector<PyMethodDef> model_phasage_methods() {
  return {reader<PyModel, kSolvePhasage>(),         reader<PyModel, kResumePhasage>(),
          reader<PyModel, kSolvePhasageVariants>(), reader<PyModel, kSolvePhasageChain>(),
          reader<PyModel, kSolvePhasageCables>(),   reader<PyModel, kResumePhasageCables>(),
          reader<PyModel, kSolvePhasagePse>()};
}

}  // namespace brasquel
