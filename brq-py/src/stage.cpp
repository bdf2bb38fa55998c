// The `Stage` class. Every method takes the stage's exclusive access, converts its arguments and
// appends; nothing is checked against a model until the staged solve reads the stage.
#include "brq_py/legacy_stage.hpp"

#include <cstdint>
#include <vector>

#include "brq_py/load_args.hpp"

namespace brasquel {

namespace {

using Ids = std::vector<std::int64_t>;

PyStage make_stage() { return PyStage{}; }
constexpr Method kStageNew{Sig{"Stage"}, &make_stage};

void extend(std::vector<brq_model::Id>& field, const Ids& ids) {
  field.insert(field.end(), ids.begin(), ids.end());
}

Ref activate_bars(PyStage& self, const Ids& bars) {
  extend(self.record.activate_bars, bars);
  return none();
}
constexpr Method kActivateBars{Sig{"activate_bars", arg("bars", convert::i64_list)}, &activate_bars,
                               "Bars cast at this stage, stress-free in the current geometry."};

Ref deactivate_bars(PyStage& self, const Ids& bars) {
  extend(self.record.deactivate_bars, bars);
  return none();
}
constexpr Method kDeactivateBars{Sig{"deactivate_bars", arg("bars", convert::i64_list)}, &deactivate_bars,
                                 "Bars removed at this stage; they carry no further increment."};

Ref activate_supports(PyStage& self, const Ids& nodes) {
  extend(self.record.activate_supports, nodes);
  return none();
}
constexpr Method kActivateSupports{
    Sig{"activate_supports", arg("nodes", convert::i64_list)}, &activate_supports,
    "Nodes whose supports switch on at this stage (a prop installed)."};

Ref deactivate_supports(PyStage& self, const Ids& nodes) {
  extend(self.record.deactivate_supports, nodes);
  return none();
}
constexpr Method kDeactivateSupports{
    Sig{"deactivate_supports", arg("nodes", convert::i64_list)}, &deactivate_supports,
    "Nodes whose supports switch off at this stage (falsework removed); what they carried is\n"
    "released onto the structure."};

ClassSpec stage_spec() {
  using namespace load_args;
  return {.name = "Stage",
          .doc = "One step of a staged-construction analysis (`brasquel.Stage`): bars and supports\n"
                 "switched on or off, and the loads applied while the step is active.",
          .init = constructor<PyStage, kStageNew>(),
          .methods = {builder<PyStage, kActivateBars>(), builder<PyStage, kDeactivateBars>(),
                      builder<PyStage, kActivateSupports>(),
                      builder<PyStage, kDeactivateSupports>(),
                      appender<PyStage, kNodalForce>(), appender<PyStage, kBarUniform>(),
                      appender<PyStage, kSelfWeight>(), appender<PyStage, kBarConcentrated>(),
                      appender<PyStage, kBarLinear>(), appender<PyStage, kBarParabolic>(),
                      appender<PyStage, kThermal>(), appender<PyStage, kImposedStrain>(),
                      appender<PyStage, kImposedStrainLinear>(), appender<PyStage, kDislocation>(),
                      appender<PyStage, kShearDislocation>(), appender<PyStage, kSupportDisp>()}};
}

}  // namespace

ClassDef& stage_class() { return class_def<PyStage, stage_spec>(); }

}  // namespace brasquel
