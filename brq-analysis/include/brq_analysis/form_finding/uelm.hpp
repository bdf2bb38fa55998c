// UELM form finding of an earth-anchored suspension span in the global X-Z plane. Stage 1 is
// closed-form: the hanger loads on a simply supported beam give H = M_sag/sag, the funicular
// elevations of the hanger points and each segment's catenary unstrained length. Stage 2 keeps
// that profile as the target and, from those lengths, finds by the initial-state Gauss-Newton the
// segment lengths whose cable-statics equilibrium passes through it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "brq_analysis/cable_static/cable_static.hpp"
#include "brq_analysis/form_finding/initial_state.hpp"
#include "brq_cable/kernel.hpp"
#include "brq_model/model.hpp"

namespace brq_analysis::form_finding {

struct UelmSpan {
  std::vector<double> hanger_x;     // strictly increasing, inside the open span
  std::vector<double> hanger_load;  // downward load per hanger point
  double x_left = 0.0, z_left = 0.0;
  double x_right = 0.0, z_right = 0.0;
  std::uint64_t sag_node = 0;  // the hanger point where the sag is prescribed
  double sag = 0.0;            // below the end chord, > 0
  double ea = 0.0;
  double w = 0.0;  // main-cable weight per unit length, >= 0
};

struct UelmMap {
  std::vector<brq_model::Id> segment_cables;  // n + 1 cable ids, left to right
  std::vector<brq_model::Id> cable_nodes;     // n interior cable node ids, left to right
};

// A correction of the stage-1 inputs.
struct UelmCorrection {
  std::vector<double> dz;   // elevation offset per hanger point
  double virtual_sag = 0.0;
  double virtual_x = 0.0;   // abscissa used for the sag point
};

struct UelmStage1Result {
  double h = 0.0;
  std::vector<double> node_z;      // funicular elevations of the hanger points
  std::vector<double> segment_l0;  // n + 1, left to right
};

struct UelmResult {
  std::vector<double> segment_l0;
  std::vector<double> target_z;         // pass-1 elevations, cable_nodes order
  std::vector<double> deviations;       // n z-deviations, then the sag node's x-deviation
  std::vector<double> deviation_trace;  // passes + 1 entries
  cable_static::CableStaticResults state;
  double h = 0.0;
  double sag_target_x = 0.0;  // hanger_x[sag_node]
  double max_deviation = 0.0;
  double span_scale = 0.0;
  std::uint64_t passes = 0;
};

// Exact for w = 0. Throws FormFindingError (UelmLayout, UelmStage1).
UelmStage1Result stage1_with(const UelmSpan& span, const std::optional<UelmCorrection>& correction,
                             const brq_cable::CatenaryOptions& kernel);

// The options are those of the Gauss-Newton (max_iterations caps its steps, reported as
// passes). The model is read only. Throws FormFindingError.
UelmResult solve_uelm(const brq_model::Model& model, const UelmSpan& span, const UelmMap& map,
                      const FormFindingOptions& options);

}  // namespace brq_analysis::form_finding
