// The `Tendon` and `CableTrace` classes: prestressing tendons whose equivalent loads a
// `LoadCase` can take.
#pragma once

#include "brq_model/model.hpp"
#include "brq_model/prestress/cable_trace.hpp"
#include "brq_py/classes.hpp"

namespace brasquel {

// A parabolic tendon over one bar: eccentricities along local +y at the origin, mid-span and
// extremity, and the effective force P.
struct PyTendon {
  brq_model::Id bar = 0;
  double e_start = 0.0;
  double e_mid = 0.0;
  double e_end = 0.0;
  double force = 0.0;

  // The load-balancing uniform load along local +y, -8·P·sag/L²; 0 when length <= 0.
  double balancing_udl(double length) const;
};

// A polyline tendon in the bar's local frame.
struct PyCableTrace {
  brq_model::prestress::CableTrace trace;
};

ClassDef& tendon_class();
ClassDef& cable_trace_class();

}  // namespace brasquel
