// Initial-state form finding: the cable unstrained lengths and bar shortenings that bring chosen
// nodes to prescribed coordinates under the model's one load case. Gauss-Newton on the target
// deviations; each evaluation is a full cable-statics equilibrium, each Jacobian column one solve
// with the coupled frame-plus-cable tangent, each step a dense SVD that refuses rank deficiency.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "brq_analysis/cable_static/cable_static.hpp"
#include "brq_analysis/form_finding/form_finding_error.hpp"
#include "brq_assembly/node_rotations.hpp"
#include "brq_cable/element3.hpp"
#include "brq_model/model.hpp"

namespace brq_analysis::form_finding {

// The unstrained length of a cable element, or the unstrained-length shortening δ of a bar
// (applied as the uniform imposed axial strain −δ/L).
struct FormUnknown {
  enum class Kind : std::uint8_t { Cable, Bar };
  Kind kind = Kind::Cable;
  brq_model::Id id = 0;
  friend bool operator==(const FormUnknown&, const FormUnknown&) = default;
};

// The absolute final coordinate (reference + displacement) of a node along x, y or z (0..2).
struct FormTarget {
  brq_model::Id node = 0;
  std::uint64_t component = 0;
  double value = 0.0;
};

// The defaults are the Python layer's.
struct FormFindingOptions {
  std::uint64_t max_iterations = 30;
  double tol_dev_rel = 1e-9;   // relative to the span scale
  double svd_rank_tol = 1e-10;  // smallest admissible σmin/σmax
  std::uint64_t max_halvings = 8;
  cable_static::CableStaticOptions cable{brq_cable::CatenaryOptions{100, 1e-13, 200, 1e-13}, 60, 1e-12, 1, 40};
  bool least_squares = false;  // admit more targets than unknowns
};

inline constexpr std::uint64_t kDenseTargetCap = 4096;

struct InitialStateResult {
  std::vector<double> values;      // unknown order
  std::vector<double> deviations;  // target order: position + u − value
  double max_deviation = 0.0;
  double span_scale = 0.0;
  std::uint64_t iterations = 0;
  std::vector<double> deviation_trace;  // iterations + 1 entries
  double sigma_ratio = 1.0;             // of the last Jacobian; 1 when no step was needed
  cable_static::CableStaticResults state;
};

// The model is read only. Throws FormFindingError.
InitialStateResult solve_initial_state(const brq_model::Model& model, std::span<const FormUnknown> unknowns,
                                       std::span<const FormTarget> targets, std::span<const double> init,
                                       const FormFindingOptions& options);

// Overwrites `full` (six per node) with the derivative of the cable's anchor forces on the
// structure with respect to its unstrained length, both anchors held, in the anchors' support
// frames: dH·e + dV1·ẑ at anchor n1, −dH·e − (w + dV1)·ẑ at n2.
void cable_l0_rhs_full(std::span<double> full, std::size_t n1, std::size_t n2,
                       const brq_cable::element3::CableElementForces& forces,
                       const brq_assembly::NodeRotations& rotations, double w);

}  // namespace brq_analysis::form_finding
