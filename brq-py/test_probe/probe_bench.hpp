// Test companion functions for the wrapper benchmark: the benchmark bridge as a Model object, and
// the engine calls alone on a Model's record, timed in C++.
#pragma once

#include "brq_model/model.hpp"
#include "brq_py/python.hpp"

namespace probe {

PyMethodDef bench_bridge_def();  // bench_bridge(target_dofs, unilateral) -> Model
PyMethodDef engine_time_def();   // engine_time(model, what) -> seconds of one engine call
PyMethodDef influence_engine_time_def();    // influence_engine_time(model, load_nodes, bar) -> seconds
PyMethodDef make_influence_line_def();      // make_influence_line(x, values) -> InfluenceLine
PyMethodDef moving_load_engine_time_def();  // moving_load_engine_time(line, axles, steps) -> seconds
PyMethodDef modal_bench_bridge_def();    // modal_bench_bridge(target) -> Model
PyMethodDef modal_bench_spectrum_def();  // modal_bench_spectrum() -> Spectrum of that Model's class family
PyMethodDef synthetic_modal_result_def();  // synthetic_modal_result(modes, dofs) -> ModalResult of that family
// rc_engine_time(section, what, n, my, mz) -> seconds of one RcSection capacity or solve_state
PyMethodDef rc_engine_time_def();

// The record behind bench_bridge.
brq_model::Model bridge_record(double target_dofs, bool unilateral);

}  // namespace probe
