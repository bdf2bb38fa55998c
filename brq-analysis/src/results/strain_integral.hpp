// Displacements between a bar's ends as the integral of its strains: the free deformation of the
// imposed strains and dislocations, and the whole field of a bar whose section varies.
#pragma once

#include <array>
#include <vector>

#include "brq_analysis/results/bar_forces.hpp"
#include "brq_analysis/results/bar_variation.hpp"

namespace brq_analysis::detail {

// Integrals of strains from the origin to ξ, lengths in the bar's units: the axial displacement
// and the twist, and per bending plane (x–y: v, x–z: w) the change of slope ∫κ and the
// deflection ∫(x − s)·κ + ∫γ (with the slips), κ being v″ in the plane x–y and w″ in x–z.
struct StrainIntegrals {
  double u = 0.0;
  double twist = 0.0;
  double slope_v = 0.0, v = 0.0;
  double slope_w = 0.0, w = 0.0;
};

// Those of the imposed strains and dislocations alone.
StrainIntegrals imposed_integrals(const std::vector<BarImposed>& imposed, double length, double xi);

// Adds to the displacements of the constant-section closed form (exact for strains linear in ξ)
// the rest of the free deformation of the imposed strains and dislocations: their integrals less
// what the closed form's interpolation of the ends already holds of them.
void add_imposed_between_ends(const BarForces& bar, double xi, std::array<double, 6>& disp);

// [u, v, w, θx, θy, θz] at ξ on a bar whose section varies: the recovered forces over the
// rigidities along the bar plus the imposed strains, integrated from the origin, fitted to the
// end displacements of both ends.
std::array<double, 6> varying_section_disp_at(const BarForces& bar, const BarVariation& variation, double xi);

}  // namespace brq_analysis::detail
