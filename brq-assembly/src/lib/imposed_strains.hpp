// Consistent nodal loads of imposed strains, dislocations and thermal gradients on one bar.
#pragma once

#include "brq_assembly/bar_kinematics.hpp"
#include "brq_model/model.hpp"
#include "equivalent_loads.hpp"

namespace brq_assembly::detail {

// Constant strain over the bar: closed form for a constant section; on a varying section every
// strain load is the stiffness times the free displacement of the strain.
Vec12 constant_strain_load(const BarKinematics& bar, const Strain& e);
Vec12 linear_strain_load(const BarKinematics& bar, const brq_model::load::ImposedStrainLinear& load);
Vec12 parabolic_strain_load(const BarKinematics& bar, const brq_model::load::ImposedStrainParabolic& load);
Vec12 dislocation_load(const BarKinematics& bar, const brq_model::load::Dislocation& load);
Vec12 shear_dislocation_load(const BarKinematics& bar, const brq_model::load::ShearDislocation& load);

}  // namespace brq_assembly::detail
