// The railway load models, dynamic factors and HSLM trains as module functions.
#pragma once

#include "brq_py/python.hpp"

namespace brasquel {

PyMethodDef* sw0_function();
PyMethodDef* sw2_function();
PyMethodDef* lm71_pattern_function();
PyMethodDef* unloaded_train_function();
PyMethodDef* phi2_function();
PyMethodDef* phi3_function();
PyMethodDef* dynamic_factor_function();
PyMethodDef* hslm_a_function();
PyMethodDef* hslm_a_params_function();
PyMethodDef* hslm_b_function();
PyMethodDef* hslm_b_nd_function();
PyMethodDef* hslm_resonance_sweep_function();

}  // namespace brasquel
