// Linear (eigenvalue) buckling of a frame about the axial forces of solved load cases, and
// lateral-torsional buckling of one straight member on a reduced model with a warping DOF.
//
// Load cases are addressed by their 0-based position in creation order. Multipliers are kept for
// the eigenvalues μ of the pencil (K_G, K) above 1e-9 · max |μ|: the cut follows the load size
// and the units, and a spectrum of exact zeros keeps nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "brq_assembly/dof_map.hpp"
#include "brq_assembly/node_rotations.hpp"
#include "brq_model/model.hpp"

namespace brq_analysis::dynamics {

struct BucklingMode {
  std::vector<double> shape;      // unit crest; full layout for frames, [w, w′, φ, φ′] per node for LTB
  double factor = 0.0;            // load multiplier λ
  bool warping_admitted = false;  // true only for the LTB record
};

// Critical multipliers of the reference case, ascending (possibly empty). Solves every load case.
// Throws AnalysisError: the cable refusal, validation, pipeline and solve errors as they come,
// and the unsupported refusals "buckling: ..." (order above kMaxDenseEigenOrder, case out of
// range, stiffness not positive definite).
std::vector<double> buckling_loads(const brq_model::Model& model, std::size_t ref_case);

// Modes of K x = λ K_G(N_var) x (no constant case) or [K − K_G(N_cte)] x = λ K_G(N_var) x, by
// ascending λ. A variable case without axial force in any bar is refused.
std::vector<BucklingMode> buckling_modes_impl(const brq_model::Model& model, std::optional<std::size_t> cte_case,
                                              std::size_t var_case);

// The full-layout vector of free-DOF vector x in global axes (turned back from each turned support
// frame), divided by its signed crest (first largest |entry|): the crest entry is exactly +1,
// blocked DOFs of unturned nodes are 0.
std::vector<double> scatter_unit_crest(std::span<const double> x, const brq_assembly::DofMap& dofs,
                                       const brq_assembly::NodeRotations& rotations);

// The reduced LTB problem on per-element data (n_e entries each; moments M1 → M2 linear along the
// element, N tension-positive) and per-node restraints (n_e + 1 each): w dropped where laterally
// restrained, φ where twist-restrained. Returns the smallest positive multiplier with its mode.
// Throws AnalysisError with the unsupported refusals "LTB: ...".
BucklingMode ltb_solve(std::span<const double> length, std::span<const double> ei_weak, std::span<const double> gj,
                       std::span<const double> ei_w, std::span<const double> m1, std::span<const double> m2,
                       std::span<const double> axial, std::span<const double> i0_sq, std::span<const double> beta_x,
                       const std::vector<bool>& lateral_restraint, const std::vector<bool>& twist_restraint);

// Fork-supported member of n_elem equal elements under a uniform unit moment: the multiplier is M_cr.
BucklingMode ltb_critical_uniform_moment(std::size_t n_elem, double ei_weak, double gj, double ei_w, double beta_x,
                                         double l);

// The member `member_bars` (bar ids, in chain order) of a model under the state of load case
// `ref_case`: 40 reduced elements per bar, fork conditions at both member ends.
BucklingMode lateral_torsional_buckling(const brq_model::Model& model, std::span<const std::int64_t> member_bars,
                                        std::size_t ref_case);

}  // namespace brq_analysis::dynamics
