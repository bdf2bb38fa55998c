// The fibre section engine: resultants and tangent of a strain plane, and the planes in
// equilibrium with given section forces. Pure functions of their arguments.
//
// Sign conventions: the strain at fibre (y, z) is eps0 + theta_z*y + theta_y*z, tension positive;
// resultants are (N, Mz, My) about the origin of the section axes, Mz conjugate to theta_z and My
// to theta_y; tangent rows are (N, Mz, My), columns the unknowns (eps0, theta_z, theta_y).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "brq_fiber/ambient/ambient_law.hpp"
#include "brq_fiber/engine/fiber_engine_error.hpp"
#include "brq_fiber/linalg/small_lu.hpp"
#include "brq_fiber/matnl/fiber_bar_spec.hpp"

namespace brq_fiber::engine {

using Fibers = std::span<const Fiber>;
using Laws = std::span<const ambient::AmbientLaw>;

struct StrainPlane {
  double eps0 = 0.0;     // axial strain at the origin of the section axes
  double theta_y = 0.0;  // curvature, 1/m: strain varies along z
  double theta_z = 0.0;  // curvature, 1/m: strain varies along y
  friend bool operator==(const StrainPlane&, const StrainPlane&) = default;
};

struct Resultants {
  double n = 0.0, mz = 0.0, my = 0.0;  // N, N·m
};

using SectionTangent = linalg::Matrix<3>;

struct TangentResultants {
  Resultants s;
  SectionTangent k{};
};

// Defaults are the values the Python section functions pass.
struct AxialOptions {
  std::uint64_t max_iterations = 200;    // bisection steps
  double bracket_half_width0 = 1e-6;     // first eps0 bracket [-h, h]
  double bracket_half_width_max = 1.0;   // the bracket doubles up to this
};

struct SectionSolveOptions {
  std::uint64_t max_iterations = 400;  // Newton iterations
  double tol_rel = 1e-12;              // on the scaled residual
  std::uint64_t max_backtracks = 30;   // halvings of one Newton step
  double eps_ref = 1e-3;               // reference strain of the residual scales
};

struct AxialSolution {
  double eps0 = 0.0, theta_y = 0.0, theta_z = 0.0;  // the curvatures as passed
  double n = 0.0, mz = 0.0, my = 0.0;               // resultants at that plane
  std::uint64_t iterations = 0;
};

struct SectionSolution {
  StrainPlane plane;
  Resultants s;        // at `plane`
  SectionTangent k{};  // at `plane`
  std::uint64_t iterations = 0;
};

// The first failing fibre, in order; the check every validating operation starts with.
void validate_fibers(Fibers fibers, Laws laws);

// Validated resultants of a plane.
Resultants resultants(Fibers fibers, Laws laws, const StrainPlane& plane);

// One pass over fibres that passed validate_fibers: no checks, no heap.
Resultants integrate(Fibers fibers, Laws laws, const StrainPlane& plane);
TangentResultants tangent_resultants_raw(Fibers fibers, Laws laws, const StrainPlane& plane);
// The tangent layout with each law's tangent_sup: the modified-Newton matrix, independent of the plane.
SectionTangent k0_matrix(Fibers fibers, Laws laws);

// eps0 with N = n_target at fixed curvatures, by bracketing then bisection (N taken as increasing
// in eps0); a plane inside every strain-limited fibre's bounds is preferred when one exists.
// Reaching max_iterations in the bisection is not an error.
AxialSolution solve_axial(Fibers fibers, Laws laws, const AxialOptions& options, double theta_y, double theta_z,
                          double n_target);

// The plane with resultants `target` (N, Mz, My): Newton on the section tangent with backtracking,
// falling back on the sup-tangent matrix. Starts from `warm_start` or the zero plane.
SectionSolution solve_resultants(Fibers fibers, Laws laws, const Resultants& target,
                                 const std::optional<StrainPlane>& warm_start, const SectionSolveOptions& options);

}  // namespace brq_fiber::engine
