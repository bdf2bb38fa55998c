// The prestress classes (`Tendon`, `CableTrace` and the serviceability shear check) and the
// module functions of prestress losses and concrete maturity.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "brq_analysis/phasing/tendon_loads.hpp"
#include "brq_model/concrete.hpp"
#include "brq_model/model.hpp"
#include "brq_model/prestress/cable_trace.hpp"
#include "brq_model/prestress/passage_profile.hpp"
#include "brq_model/prestress/pretension_bond.hpp"
#include "brq_model/prestress/shear_limit.hpp"
#include "brq_py/classes.hpp"

namespace brasquel {

// A parabolic tendon over one bar (eccentricities along local +y at the origin, mid-span and
// extremity, and the effective force P): the staging run's own record, held by value.
using PyTendon = brq_analysis::phasing::Tendon;

// The parabola through the profile's eccentricities at its first, middle and last abscissae.
PyTendon sampled_tendon(std::int64_t bar, const brq_model::prestress::PassageProfile& profile, double force);


// A polyline tendon in the bar's local frame.
struct PyCableTrace {
  brq_model::prestress::CableTrace trace;
};

// The serviceability shear limit and one check against it: the engine's records, held by value.
using PyShearLimitCheck = brq_model::prestress::ShearLimitCheck;
using PyBpelElsLimits = brq_model::prestress::BpelElsLimits;

// The inputs of a tendon's loss chain: the staging event's own record, held by value.
using PyTendonLosses = brq_analysis::phasing::TendonLosses;

ClassDef& tendon_class();
ClassDef& cable_trace_class();
ClassDef& passage_profile_class();
ClassDef& bond_law_class();
ClassDef& bench_state_class();
ClassDef& pretension_bond_class();
ClassDef& tendon_losses_class();
ClassDef& bpel_els_limits_class();
ClassDef& shear_limit_check_class();

// Prestress losses of one tendon.
PyMethodDef* friction_force_function();
PyMethodDef* anchorage_setback_function();
PyMethodDef* anchorage_setback_bounded_function();
PyMethodDef* anchorage_setback_double_end_function();
PyMethodDef* elastic_shortening_loss_function();
PyMethodDef* deferred_loss_function();
PyMethodDef* thermal_prestress_loss_function();
PyMethodDef* ec2_relaxation_function();
PyMethodDef* relaxation_increment_function();

// Date grids and maturity.
PyMethodDef* aging_dates_function();
PyMethodDef* construction_dates_function();
PyMethodDef* arrhenius_equiv_age_function();
PyMethodDef* equivalent_maturity_function();

}  // namespace brasquel
