// Loads that no set of springs can carry, told apart before any set is tried. Equilibrium on the
// springs exists exactly when, on every motion that the structure without its springs lets
// through (rigid, or turning about its released ends), the loads' work is balanced by spring
// reactions within their bounds (Farkas): a few equations (one per free motion) in the reactions,
// with the reactions in boxes. When they have no
// solution, the motion that proves it does work with the loads while moving every spring away
// from the bound that could stop it (or through its cap).
#pragma once

#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_model/model.hpp"
#include "nonlinear/free_rigid_motions.hpp"
#include "nonlinear/spring_contact_set.hpp"

namespace brq_analysis::nonlinear {

// The rigid motions of the structure of `pipe` without the stiffness of the springs of `set`.
FreeRigidMotions spring_free_motions(const SpringSet& set, const StaticPipeline& pipe);

// Throws the no-equilibrium refusal of `load_case` when a motion of `motions` proves, with a margin
// well above rounding, that no reactions within the springs' bounds balance its loads; returns
// otherwise (closer cases, and parts whose motions are not sought, are left to the solve). Returns
// whether reactions within the springs' bounds balance the loads on every motion of every part.
bool refuse_loads_beyond_springs(const SpringSet& set, const StaticPipeline& pipe, const FreeRigidMotions& motions,
                                 const brq_model::LoadCase& load_case);

}  // namespace brq_analysis::nonlinear
