// The classes and functions of the nonlinear, cable-static, form-finding, camber and soil solves.
#pragma once

#include <array>
#include <cstdint>

#include "brq_py/classes.hpp"

namespace brasquel {

// The per-cable state a cable-aware staging run reports.
struct PyCablePhaseState {
  std::int64_t cable = 0;
  double l0 = 0.0;
  double h = 0.0;
  double t1 = 0.0;
  double t2 = 0.0;
  std::array<double, 3> force_anchor1{};
  std::array<double, 3> force_anchor2{};
};

ClassDef& nonlinear_results_class();
ClassDef& arc_trace_class();
ClassDef& ruin_load_class();
ClassDef& second_order_results_class();
ClassDef& cable_static_results_class();
ClassDef& cable_phase_state_class();
ClassDef& uelm_results_class();
ClassDef& form_finding_results_class();
ClassDef& camber_results_class();
ClassDef& support_yield_cap_class();

PyMethodDef* uelm_stage1_function();
PyMethodDef* hanger_l0_function();

}  // namespace brasquel
