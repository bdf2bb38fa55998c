// Test companion functions for the staging classes: the events a Timeline holds, and the staging
// engine timed alone.
#pragma once

#include "brq_py/python.hpp"

namespace probe {

PyMethodDef timeline_events_def();  // timeline_events(timeline) -> [(variant index, name, payload), ...]
PyMethodDef phasage_engine_time_def();  // phasage_engine_time(model, concrete, t0, timeline) -> seconds

}  // namespace probe
