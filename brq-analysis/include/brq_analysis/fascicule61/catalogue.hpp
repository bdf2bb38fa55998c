// Fascicule 61 Titre II vehicle geometries as convoy patterns, loads in tonnes. Offsets, starts
// and lengths are in m from the vehicle's first axle or the start of its first loaded segment.
#pragma once

#include "brq_analysis/fascicule61/convoy_pattern.hpp"

namespace brq_analysis::fascicule61 {

// Exceptional convoys: C1 and C2 (three axles and a loaded trailer), D and E (loaded segments).
ConvoyPattern cv_c1();
ConvoyPattern cv_c2();
ConvoyPattern cv_d3f1();
ConvoyPattern cv_d3f2();
ConvoyPattern cv_e2f1();
ConvoyPattern cv_e3f1();
ConvoyPattern cv_e3f2();

// Two 30 t Bc trucks, the second's front axle `front_axle_distance` behind the first's, but never
// closer than the 10.5 m truck footprint (NaN gives 10.5).
ConvoyPattern bc_convoy(double front_axle_distance);

}  // namespace brq_analysis::fascicule61
