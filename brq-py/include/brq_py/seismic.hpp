// The seismic checks of time-history responses and the isolation bearings as module functions
// and their result and device classes.
#pragma once

#include "brq_py/classes.hpp"

namespace brasquel {

ClassDef& ductility_check_class();  // holds a brq_analysis::seismic_check::DuctilityCheck
ClassDef& residual_check_class();   // holds a brq_analysis::seismic_check::ResidualCheck
ClassDef& bilinear_lrb_class();     // holds a brq_analysis::seismic_isolation::BilinearLrb
ClassDef& hdr_class();              // holds a brq_analysis::seismic_isolation::Hdr

PyMethodDef* jra_note_function();
PyMethodDef* ductility_demand_function();
PyMethodDef* displacement_ductility_demand_function();
PyMethodDef* curvature_ductility_demand_function();
PyMethodDef* residual_displacement_function();
PyMethodDef* residual_displacement_settled_function();
PyMethodDef* ductility_check_function();
PyMethodDef* residual_displacement_check_function();

PyMethodDef* bilinear_lrb_function();
PyMethodDef* bilinear_lrb_from_yield_function();
PyMethodDef* hdr_bearing_function();
PyMethodDef* isolation_full_nl_coupling_reject_function();

}  // namespace brasquel
