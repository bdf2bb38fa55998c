// `PhaseLoads`: the loads of one sustained-load increment of a timeline. Its load methods are the
// `LoadCase` entries (brq_py/load_args.hpp), appended to the holder's own list under its
// exclusive access.
#include "brq_py/load_args.hpp"
#include "brq_py/staging.hpp"

namespace brasquel {

namespace {

PyPhaseLoads make_phase_loads() { return PyPhaseLoads{}; }
constexpr Method kPhaseLoadsNew{Sig{"PhaseLoads"}, &make_phase_loads};

ClassSpec phase_loads_spec() {
  using namespace load_args;
  return {.name = "PhaseLoads",
          .doc = "The loads of one staging increment (`brasquel.PhaseLoads`), handed to `Timeline.charg`.",
          .init = constructor<PyPhaseLoads, kPhaseLoadsNew>(),
          .methods = {appender<PyPhaseLoads, kNodalForce>(), appender<PyPhaseLoads, kBarUniform>(),
                      appender<PyPhaseLoads, kSelfWeight>(), appender<PyPhaseLoads, kBarConcentrated>()}};
}

}  // namespace

ClassDef& phase_loads_class() { return class_def<PyPhaseLoads, phase_loads_spec>(); }

}  // namespace brasquel
