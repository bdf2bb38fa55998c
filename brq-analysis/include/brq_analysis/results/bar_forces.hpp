// The record of one bar in one case: its end state, its loads, and the evaluation of internal
// forces and displacements along the bar.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "brq_analysis/results/bar_end.hpp"

namespace brq_analysis {

// A concentrated force on the bar, local axes, at relative abscissa `at` in [0, 1].
struct BarPointLoad {
  double at = 0.0;
  std::array<double, 3> force{};
  friend bool operator==(const BarPointLoad&, const BarPointLoad&) = default;
};

// A force per unit length varying linearly from `w1` at relative abscissa `x1` to `w2` at `x2`
// (0 <= x1 <= x2 <= 1), zero elsewhere, local axes.
struct BarPatchLoad {
  double x1 = 0.0;
  double x2 = 1.0;
  std::array<double, 3> w1{};
  std::array<double, 3> w2{};
  friend bool operator==(const BarPatchLoad&, const BarPatchLoad&) = default;
};

// A force per unit length and a torque per unit length about local x, each a cubic in the relative
// abscissa ξ of the bar (coefficients of ξ^0..ξ^3: x, y, z, torque), acting on [x1, x2] only. The
// reaction of a Winkler bed on the displacement field of its zone takes this form.
struct BarCubicLoad {
  double x1 = 0.0;
  double x2 = 1.0;
  std::array<std::array<double, 4>, 4> density{};
  friend bool operator==(const BarCubicLoad&, const BarCubicLoad&) = default;
};

using BarLocalLoad = std::variant<BarPointLoad, BarPatchLoad, BarCubicLoad>;

// The load with every force or density multiplied by c.
BarLocalLoad scaled_load(const BarLocalLoad& load, double c);

// A generalized strain (εx, κx, κy, κz) imposed on [x1, x2] of the bar (relative abscissae,
// 0 <= x1 < x2 <= 1), zero elsewhere: component k is a + b·t + c·t² with strain[k] = {a, b, c}
// and t = (ξ − x1)/(x2 − x1). κy is the curvature w″ of the plane x–z, κz the curvature v″.
struct BarImposedStrain {
  double x1 = 0.0;
  double x2 = 1.0;
  std::array<std::array<double, 3>, 4> strain{};
  friend bool operator==(const BarImposedStrain&, const BarImposedStrain&) = default;
};

// Jumps across relative abscissa `at`: the axial gap, the twist, the slopes w′ and v′ (as the
// strain components κy and κz concentrated there), then the slips of v and w.
struct BarDislocation {
  double at = 0.0;
  std::array<double, 6> jump{};
  friend bool operator==(const BarDislocation&, const BarDislocation&) = default;
};

// A free deformation the bar's own loads impose between its ends.
using BarImposed = std::variant<BarImposedStrain, BarDislocation>;

BarImposed scaled_imposed(const BarImposed& imposed, double c);

// into += c × from, over a bar's loads between its ends or its imposed deformations: an entry of
// `from` at the position of one of `into` (the same kind, the same abscissa or x1 and x2) is
// summed into it, the others are appended. Reads along a bar are linear in these, so a state that
// adds increments up keeps one entry per position however many it adds.
void add_carried(std::vector<BarLocalLoad>& into, const std::vector<BarLocalLoad>& from, double c);
void add_carried(std::vector<BarImposed>& into, const std::vector<BarImposed>& from, double c);

// The section of a bar whose section varies along it, and its moduli: its displacement between
// the ends is the integral of its strains under the recovered forces (defined in
// brq_analysis/results/bar_variation.hpp).
struct BarVariation;

// A shared, immutable BarVariation, or none for a bar of constant section. Equal when both are
// none or their variations are equal.
class VaryingSection {
 public:
  VaryingSection() = default;
  explicit VaryingSection(std::shared_ptr<const BarVariation> variation) : variation_(std::move(variation)) {}
  const BarVariation* get() const { return variation_.get(); }
  explicit operator bool() const { return variation_ != nullptr; }
  friend bool operator==(const VaryingSection& a, const VaryingSection& b);

 private:
  std::shared_ptr<const BarVariation> variation_;
};

struct BarForces {
  std::int64_t bar = 0;                // the bar's id
  double length = 0.0;                 // node-to-node length L
  std::array<double, 12> f_local{};    // end forces on the bar, local axes: origin Fx..Mz, extremity
  std::array<double, 12> d_local{};    // end displacements, local axes: origin u..θz, extremity
  double eiy = 0.0;                    // E·Iy, bending in the x-z plane
  double eiz = 0.0;                    // E·Iz, bending in the x-y plane
  double gasy = 0.0;                   // G·Sy, 0 without shear deformation
  double gasz = 0.0;                   // G·Sz
  // Full-length distributed load, local axes: span_load[axis][k] is the coefficient of ξ^k.
  std::array<std::array<double, 3>, 3> span_load{};
  // Concentrated and part-length loads and the soil bed's reaction, which the polynomials above
  // cannot describe. Usually empty; a combination carries its terms' loads scaled by their
  // coefficients, loads of one kind at the same position (abscissa, or x1 and x2) summed into one.
  std::vector<BarLocalLoad> local_loads;
  // E·A, present only on a bar with a distributed axial load, whose axial displacement between
  // the ends it gives.
  std::optional<double> ea;
  // G·J, present only on a bar with a distributed torque (a bed with a rotational modulus), whose
  // twist between the ends it gives.
  std::optional<double> gj;
  // The imposed strains and dislocations whose free deformation the end state does not give
  // between the ends (on a bar of constant section: those that are not constant over the bar).
  std::vector<BarImposed> imposed;
  // The bar's section along it when it varies: the displacement between the ends is then
  // integrated from the strains; none on a bar of constant section.
  VaryingSection varying;

  // Internal force at relative abscissa ξ (not clamped): component 0..5 = N, Ty, Tz, Mx, My, Mz,
  // N tension-positive; minus the origin end force at ξ = 0, the extremity end force at ξ = 1.
  // At the abscissa of a point load the shear is its origin-side value (except at the
  // extremity, where the end value holds). A component above 5 gives NaN.
  double force_at(std::size_t component, double xi) const;
  std::array<double, 6> forces_at(double xi) const;
  // The six internal forces at one end, tension-positive: minus the end forces on the bar at the
  // origin, the end forces themselves at the extremity.
  std::array<double, 6> end_forces(BarEnd end) const;
  // [u, v, w, θx, θy, θz] at ξ in local axes: the end displacements and the integral of the
  // bar's strains between them (θy and θz as the slopes −w′ and v′, shear strain included).
  std::array<double, 6> local_disp_at(double xi) const;

  friend bool operator==(const BarForces&, const BarForces&) = default;
};

// BarForces::end_forces from the end forces alone.
std::array<double, 6> end_forces_of(const std::array<double, 12>& f_local, BarEnd end);

}  // namespace brq_analysis
