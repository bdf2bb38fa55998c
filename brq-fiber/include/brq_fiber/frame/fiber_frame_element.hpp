// Force-based (flexibility) 3-D frame element with fibre sections at stations along the bar.
//
// Basic forces q = [N, T, Mz1, Mz2, My1, My2] and their conjugate deformations v (elongation,
// twist, end rotations about z then about y), in this order everywhere. Inside the element
// N(ξ) = N, Mz(ξ) = (ξ − 1)·Mz1 + ξ·Mz2, My(ξ) = (ξ − 1)·My1 + ξ·My2: equilibrium is exact, the
// torque is elastic. A section carries (N, Mz, My) and is solved in the engine convention for
// (N, −Mz, My); its deformation is (eps0, −theta_z, theta_y).
//
// The element keeps no history: eval() answers for the deformations alone, a prior evaluation is
// only a starting guess.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "brq_fiber/ambient/ambient_law.hpp"
#include "brq_fiber/engine/section_engine.hpp"
#include "brq_fiber/frame/frame_elem_error.hpp"
#include "brq_fiber/linalg/small_lu.hpp"
#include "brq_fiber/matnl/fiber_bar_spec.hpp"

namespace brq_fiber::frame {

using Matrix3 = linalg::Matrix<3>;
using Matrix6 = linalg::Matrix<6>;
using Vector6 = linalg::Vector<6>;
using Matrix12 = std::array<double, 144>;  // row by row, local axes, end 1 then end 2

struct Station {
  double xi = 0.0;  // relative abscissa, 0 at the origin end
  double w = 0.0;   // integration length
  friend bool operator==(const Station&, const Station&) = default;
};

// Stations of a rule on a bar of length l, by ascending ξ; the rule must be valid.
std::vector<Station> stations_of(const StationRule& rule, double l);

struct StationState {
  engine::StrainPlane plane;
  engine::Resultants s;     // at `plane`, engine convention
  engine::SectionTangent k{};  // at `plane`, engine convention
  std::uint64_t iterations = 0;  // section iterations
};

struct FrameEval {
  std::vector<StationState> stations;  // station order
  Vector6 q{};
  Matrix6 k{};  // basic stiffness: inverse of the converged flexibility
  std::uint64_t iterations = 0;
  // The deformations the stations integrate to at q: within the stopping tolerance of the target.
  Vector6 v{};
};

// Both iterations stop relative to the state they solve, whatever its size: the element when every
// deformation lies within element.tol_rel of the largest (the elongation taken per unit length),
// the stations when their forces lie within section.tol_rel of the element's largest section force.
// The eps_ref of either is checked but sets no floor under them.
struct FrameSolveOptions {
  engine::SectionSolveOptions section;  // every station solve
  engine::SectionSolveOptions element;  // the element iterations
};

// b(ξ): the section forces (N, Mz, My) at ξ as rows over the basic forces.
std::array<std::array<double, 6>, 3> force_interpolation(double xi);
// The section forces at ξ under basic forces q in the engine convention (N, −Mz, My).
engine::Resultants station_target(const Vector6& q, double xi);
// F += w·b(ξ)ᵀ·f·b(ξ).
void accumulate_station_flex(Matrix6& f_elem, const Matrix3& f, double xi, double w);
// v += w·b(ξ)ᵀ·e with e = (eps0, −theta_z, theta_y), the section deformation of an engine plane.
void accumulate_station_deformation(Vector6& v, const engine::StrainPlane& plane, double xi, double w);

// Γᵀ·K·Γ: the local 12×12 stiffness of a basic stiffness on a bar of length l.
Matrix12 local_stiffness_from_basic(const Matrix6& k, double l);
// v = Γ·d for local end displacements d (per end: ux, uy, uz, rx, ry, rz).
Vector6 basic_deformations(std::span<const double, 12> d_local, double l);
// Γᵀ·q: local end forces.
std::array<double, 12> local_end_forces(const Vector6& q, double l);

class FiberFrameElement {
 public:
  // Throws FrameElemError: BadInput for the length, rigidities and rule (in that order), Section
  // for the fibres or a singular sup-tangent, SingularFlexibility when the elastic element has a
  // mode without flexibility.
  static FiberFrameElement create(const StationRule& rule, std::vector<Fiber> fibers,
                                  std::vector<ambient::AmbientLaw> laws, double l, double gj,
                                  std::optional<double> gasy, std::optional<double> gasz);

  std::vector<double> station_xis() const;
  const std::vector<Station>& stations() const noexcept { return stations_; }
  double length() const noexcept { return l_; }

  // F_base + Σ w·b(ξ)ᵀ·f·b(ξ), one section flexibility f at every station.
  Matrix6 flexibility_with(const Matrix3& f) const;

  // Basic forces whose integrated section deformations give `v_target`, with the consistent
  // stiffness: Newton on the forces, each station solved for its forces; where that stalls (a
  // station on its capacity surface), Newton on the forces and the station planes together.
  // Throws FrameElemError.
  FrameEval eval(const Vector6& v_target, const FrameEval* prior, const FrameSolveOptions& options) const;

 private:
  struct StationPass;
  StationPass evaluate_stations(const Vector6& q, const std::vector<StationState>* warm,
                                const engine::SectionSolveOptions& options) const;
  // The station options with the reference strain of the element's largest section force under q.
  engine::SectionSolveOptions station_solve_options(const Vector6& q, const engine::SectionSolveOptions& options) const;

  // The state with the station planes among the unknowns (plane_driven.cpp): from q and the
  // planes of `stations`, Newton on the basic forces and the planes together; none when it does
  // not converge within the element's caps. `count`, the element iterations made, goes on.
  struct PlaneState;
  PlaneState plane_state(const Vector6& q, std::vector<StationState> stations, const Vector6& v_target,
                         const Vector6& tolerance, const engine::SectionSolveOptions& section) const;
  std::vector<double> coupled_jacobian(const PlaneState& st, double floor) const;
  std::optional<FrameEval> eval_with_planes(const Vector6& v_target, const Vector6& tolerance, const Vector6& q,
                                            std::vector<StationState> stations, const FrameSolveOptions& options,
                                            std::uint64_t& count) const;

  std::vector<Station> stations_;
  std::vector<Fiber> fibers_;
  std::vector<ambient::AmbientLaw> laws_;
  double l_ = 0.0;
  Matrix6 f_base_{};
  Matrix3 f0_{};  // elastic section flexibility, the fallback of a singular tangent
  engine::SectionTangent k0_{};  // sup tangent of the section, engine convention
  // Σ E·A, Σ |y|·E·A, Σ |z|·E·A with the sup tangents: the section forces of a unit strain.
  engine::Resultants unit_strain_forces_;
};

}  // namespace brq_fiber::frame
