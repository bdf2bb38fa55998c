// What the dynamic wind analyses share on the structure: the validated model and its numbering,
// the aerodynamic stations at the bar midpoints, the coherence frame of the wind and the static
// response of the mean-wind case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "brq_analysis/wind/spectra.hpp"
#include "brq_analysis/wind/wind_field.hpp"
#include "brq_assembly/dof_map.hpp"
#include "brq_assembly/node_rotations.hpp"
#include "brq_model/model.hpp"

namespace brq_analysis::wind::detail {

struct NumberedModel {
  brq_model::Index index;
  brq_assembly::DofMap dofs;
  brq_assembly::NodeRotations rotations;  // turned support frames, by node position
  std::size_t n_full = 0;
};

// Validation, numbering and support frames (ModelValidation with their own text), then NeedsSixDof.
NumberedModel number_wind_model(const brq_model::Model& model);

// A bar that carries a section and meets the wind.
struct BarStation {
  std::int64_t bar = 0;
  std::size_t p1 = 0, p2 = 0;  // end node positions in the model's node list
  double length = 0.0;
  Vec3 midpoint{};
  WindFrame frame;
  const AeroSection* section = nullptr;
};

// In bar order: bars without section are skipped, then the end nodes must exist (MissingNode),
// the bar must have a length (ZeroLengthBar), and a bar along the wind is skipped.
std::vector<BarStation> bar_stations(const brq_model::Model& model, const brq_model::Index& index,
                                     const WindField& field, const Vec3& d);

// Mean motion of a bar's two end nodes in a full-layout vector in global axes (a mode shape)
// along the drag and lift directions and about the bar axis.
struct StationMotion {
  double drag = 0.0, lift = 0.0, twist = 0.0;
};
StationMotion mean_station_motion(std::span<const double> full, const BarStation& bar);

// Entry r of a global full-layout vector in its node's DOF frame: the turned support frame's
// component (exactly 0 where that component is blocked) or the global one.
double dof_frame_component(std::span<const double> full, std::size_t r, const NumberedModel& numbered);

// The validated buffeting station of a bar: the wind point at its midpoint from the profile and
// the turbulence laws, the coefficients at its incidence, the section width and the air density.
BuffetingStation buffeting_station(const BarStation& bar, const TurbulenceField& turbulence, const WindField& field);

// The unit direction of a validated field (DegenerateDirection otherwise).
Vec3 unit_direction(const WindField& field);

// The coordinates of `pos` along (d̂, ŷ′, ẑ′), ŷ′ = unit(ẑ × d̂), ẑ′ = d̂ × ŷ′: the coherence
// functions read the lateral and vertical separations from the last two. When the wind is
// (nearly) vertical the global coordinates are returned.
Vec3 wind_frame_position(const Vec3& pos, const Vec3& d);

// Node id → position in the model's node list.
std::map<std::int64_t, std::size_t> node_map(const brq_model::Index& index);

// Full-layout static displacements of the mean-wind case on a copy of the model holding only that
// case, in each node's DOF frame like the mode shapes and the fluctuations (a turned support frame
// where there is one); the case's own errors pass through, the solve's become MeanStaticSolve.
std::vector<double> mean_wind_response(const brq_model::Model& model, const WindField& field,
                                       const NumberedModel& numbered);

}  // namespace brq_analysis::wind::detail
