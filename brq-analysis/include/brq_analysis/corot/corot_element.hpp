// Co-rotational (EICR) beam element: the linear 12-DOF element fed with the deformational part of
// a large motion, measured in a frame that follows the deformed chord.
//
// Nodal unknowns per node: dx, dy, dz and the node's total rotation vector ψ. An evaluation gives
// the internal end forces (the gradient of ½·d_nᵀ·K_nat·d_n) and their exact derivative, the
// consistent tangent, both in global axes; rigid end offsets, released end rotations and a
// constant Winkler bed are part of the element.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "brq_assembly/bar_kinematics.hpp"
#include "brq_elements/matrix12.hpp"
#include "brq_model/model.hpp"

namespace brq_analysis::corot {

// A state outside the element's validity guards; `value` is the failing measure.
struct CorotInvalid {
  enum class Kind { ChordCollapse, AuxiliaryParallel, LocalRotationGuard, RotationChartLimit };
  Kind kind = Kind::ChordCollapse;
  double value = 0.0;

  std::string message() const;
  friend bool operator==(const CorotInvalid&, const CorotInvalid&) = default;
};

struct CorotElementEval {
  brq_elements::Mat12 k_global{};  // node DOF order: origin dx..rz, extremity dx..rz
  brq_elements::Vec12 f_global{};
  brq_elements::Vec12 f_local{};   // co-rotated frame; index 6 is N, tension-positive
  std::array<double, 7> deformations{};  // ubar, s1 (3), s2 (3)
  // k_ax·Σ_i |e1_i|·(|Δa_i| + |Δb_i|), Δ the member end displacements: each component is held
  // to eps·|Δ_i|, so the chord stretch, and N, is known only to about eps times this. NaN with
  // the state.
  double axial_rounding = 0.0;
  // The largest end force that a rounding of one eps in the local rotations causes: they come
  // from products of unit vectors, so they are held to a few eps however small they are.
  double rotation_rounding = 0.0;
};

using CorotEvalResult = std::variant<CorotElementEval, CorotInvalid>;

// |ψ| at or beyond which a nodal rotation leaves the chart (π − 0.04).
inline constexpr double kRotationChartLimit = 3.101592653589793;
// Largest local deformational rotation |s| accepted.
inline constexpr double kLocalRotationGuard = 0.7;

struct CorotElement {
  struct Offsets {
    brq_model::Vec3 origin, extremity;  // global components; (0, 0, 0) where undefined
  };
  // What an evaluation reads comes first, in one block up to the offsets.
  std::size_t node_a = 0;
  std::size_t node_b = 0;
  std::int64_t bar_id = 0;
  std::array<double, 3> chord0{};  // X'_b − X'_a as brq_elements::bar_chord forms it
  double l0 = 0.0;
  brq_elements::Mat3 r0{};  // rows x0, y0, z0
  // Evaluated in the member's axes: nodal vectors turned by r0 first, so that the chord is
  // (l0, 0, 0) and the initial axes the unit vectors. A member whose axes do not lie along the
  // global ones would otherwise add its end displacements and rotations to components of order
  // one, and lose those below eps of them: its forces at the unloaded state would be rounding, not
  // zero, and a deformation far below eps·l0 would not move them.
  bool in_member_axes = false;
  std::array<double, 49> k_nat{};  // 7×7 row by row: K_l at local DOFs 6, 3, 4, 5, 9, 10, 11
  std::optional<Offsets> eccentricity;
  std::optional<brq_elements::Mat12> foundation;  // global axes, on the node values
  std::array<double, 3> end_a{}, end_b{};  // member end points X'_a, X'_b
  brq_elements::Mat12 k_local{};

  // From a bar of `model` and its kinematics record (whose chord, length and frame it takes; a bar
  // whose offset ends coincide has no kinematics record: "bar {}: bar has zero length").
  static CorotElement build(const brq_model::Model& model, const brq_assembly::BarKinematics& kin);

  // K_l condensed for the listed local DOFs (unchanged when the list is empty), K_nat taken again.
  CorotElement with_releases(const std::vector<std::size_t>& released) const;

  // d: origin dx, dy, dz, ψ, then the extremity's.
  CorotEvalResult eval(const brq_elements::Vec12& d) const;
  // The same written into `out` (every field; left unspecified when the state is invalid).
  std::optional<CorotInvalid> eval_into(const brq_elements::Vec12& d, CorotElementEval& out) const;
  // Two elements at once, each lane of the arithmetic that of eval_into. False when either must
  // be evaluated alone (offsets, a state outside the guards or with a non-finite value, unlike
  // zero stiffness terms): the outputs are then left unspecified.
  static bool eval_pair_into(const CorotElement& a, const CorotElement& b, const brq_elements::Vec12& da,
                             const brq_elements::Vec12& db, CorotElementEval& out_a, CorotElementEval& out_b);
  // The same for the member between the end points, d' being the end-point displacements and the
  // node rotation vectors (offsets not applied, no foundation).
  CorotEvalResult eval_member(const brq_elements::Vec12& d_member) const;
};

}  // namespace brq_analysis::corot
