// Global stiffness, geometric stiffness and consistent mass over the free equations.
//
// Stiffness and geometric stiffness are square compressed-column matrices of order n_free with
// both triangles stored; contributions to one position are summed in assembly order (bars in bar
// order, then springs) and a sum that cancels stays in the pattern as an explicit zero. The
// mass matrix is dense and built only by the analyses that need it.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "brq_assembly/bar_kinematics.hpp"
#include "brq_assembly/dof_map.hpp"
#include "brq_assembly/node_rotations.hpp"
#include "brq_assembly/springs.hpp"
#include "brq_elements/matrix12.hpp"
#include "brq_solver/csc_matrix.hpp"

namespace brq_assembly {

// Dense square matrix, column-major: entry (i, j) at values[i + j·n].
struct DenseMatrix {
  std::size_t n = 0;
  std::vector<double> values;

  double operator()(std::size_t i, std::size_t j) const { return values[i + j * n]; }
  double& operator()(std::size_t i, std::size_t j) { return values[i + j * n]; }
};

// Largest order of the dense mass matrix (n² doubles, about 3.2 GB at this order): a model with
// more free equations gets AssemblyError Unsupported instead of an allocation that cannot succeed.
inline constexpr std::size_t kMaxDenseMassOrder = 20000;

// Each bar's k_global on its free rows and columns (exact zeros left out), then every spring
// whose two indices are free and whose stiffness is not exactly 0. A spring between a free and a
// blocked component is left to the caller. Throws AssemblyError SparseBuild when the matrix
// cannot be built.
brq_solver::CscMatrix assemble_stiffness(std::span<const BarKinematics> bars, const DofMap& dofs,
                                         std::span<const SpringTriplet> springs);

// The stiffness assembled from a model of finite values has finite entries, unless a bar's matrix
// or a sum of matrices and springs passed the largest finite number: then AssemblyError Overflow
// naming the bar (its element, soil bed, end offsets or support frames) or the two unknowns of
// the entry. One pass over the entries when they are all finite.
void refuse_overflowed_stiffness(const brq_solver::CscMatrix& k, std::span<const BarKinematics> bars,
                                 const DofMap& dofs, const brq_model::Model& model, const brq_model::Index& index);

// Geometric stiffness for the bar axial forces `axial` (tension positive, indexed by bar
// position), built from −N: a bar in compression contributes the positive block, a bar in
// tension the negative one. Each bar's matrix is condensed with its elastic release pivots, transformed,
// offset and turned to the support frames like k_global. Throws std::invalid_argument when
// `axial` is shorter than the bar list, AssemblyError SparseBuild when the build fails.
brq_solver::CscMatrix assemble_geometric(std::span<const BarKinematics> bars, const DofMap& dofs,
                                         std::span<const double> axial, const NodeRotations& rotations);

// Each bar's block of assemble_geometric in global (support-frame) axes, in bar order, before
// the scatter: for callers that sum the blocks on a pattern of their own. Same throws.
std::vector<brq_elements::Mat12> geometric_blocks(std::span<const BarKinematics> bars,
                                                  std::span<const double> axial, const NodeRotations& rotations);
// The same into `blocks` (resized to the bar count): a caller that repeats it keeps one buffer.
void geometric_blocks(std::span<const BarKinematics> bars, std::span<const double> axial,
                      const NodeRotations& rotations, std::vector<brq_elements::Mat12>& blocks);

// Consistent mass: axial linear, transverse cubic, torsion and rotary inertia linear; releases and
// offsets are not applied. Throws AssemblyError Unsupported when n_free > kMaxDenseMassOrder.
DenseMatrix assemble_mass(std::span<const BarKinematics> bars, const DofMap& dofs,
                          const NodeRotations& rotations);

}  // namespace brq_assembly
