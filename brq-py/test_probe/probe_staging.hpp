// Test companion functions for the staging classes: the events a Timeline holds, and the staging
// engine timed alone on the benchmark bridge.
#pragma once

#include "brq_py/python.hpp"

namespace probe {

PyMethodDef timeline_events_def();  // timeline_events(timeline) -> [(variant index, name, payload), ...]
PyMethodDef phasage_engine_time_def();  // phasage_engine_time(model, concrete, t0, timeline) -> seconds
PyMethodDef load_bench_bridge_def();    // load_bench_bridge(model, target_dofs): the bridge into a Model

}  // namespace probe
