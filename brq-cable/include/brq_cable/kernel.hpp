// One elastic catenary in its vertical plane: closed-form projections, the Newton solvers for the
// end forces (L0 given) and for L0 (H given), and the derived end tensions and stretched length.
//
// Sign convention: H > 0 is the constant horizontal tension; the vertical tension component at
// unstrained coordinate s from end 1 is V(s) = V1 + w*s, so V2 = V1 + w*L0. The cable pulls
// anchor 1 with (H along the chord, V1 up) and anchor 2 with (-H, -V2). dz is positive up.
#pragma once

#include "brq_cable/cable_error.hpp"

#include <cstdint>
#include <string_view>
#include <utility>

namespace brq_cable {

// Iteration caps and relative tolerances. The defaults are those of the Python cable functions
// and of the staging run's cable states.
struct CatenaryOptions {
  std::uint32_t max_iter = 100;        // Newton iteration cap
  double tol_rel = 1e-12;              // closure tolerance relative to the chord scale
  std::uint32_t brent_max_iter = 200;  // Brent iteration cap
  double brent_tol_rel = 1e-13;        // Brent tolerance relative to the chord
};

namespace kernel {

enum class CableRegime : std::uint8_t { Exact = 0, LinearSurrogate = 1 };
std::string_view regime_name(CableRegime regime);  // "exact", "linear_surrogate"

// Projections of the cable chord and their derivatives at a state (H, V1, L0).
struct CatenaryProjection {
  double lx = 0.0, lz = 0.0;
  double f_hh = 0.0;  // d lx / dH
  double f_hv = 0.0;  // d lx / dV1 = d lz / dH
  double f_vv = 0.0;  // d lz / dV1
  double gx = 0.0;    // d lx / dL0
  double gz = 0.0;    // d lz / dL0
  bool taut_series = false;  // the taut-limit series was used (w*L0 <= 0.005*H)
};

struct CableEndForces {
  double h = 0.0;
  double v1 = 0.0;
  double l0 = 0.0;
  double ea = 0.0;
  double w = 0.0;
  double dx = 0.0;
  double dz = 0.0;
  std::uint32_t iters = 0;  // Newton steps taken
  CableRegime regime = CableRegime::Exact;
  bool taut_series = false;  // the last projection used the taut-limit series

  double v2() const { return v1 + w * l0; }
  double t1() const;
  double t2() const;
  // Length of the stretched cable: L0 + (integral of T over the unstrained length) / EA.
  double stretched_length() const;
  // (dH/dL0, dV1/dL0) with both anchors fixed.
  std::pair<double, double> d_dl0() const;
};

CatenaryProjection projection(double h, double v1, double l0, double ea, double w);

// Starting (H, V1) for the Newton solve: straight-taut estimate for a chord longer than L0,
// otherwise the inextensible catenary of length L0.
std::pair<double, double> initial_guess(double dx, double dz, double l0, double ea, double w);

// End forces of a cable of unstrained length L0 between anchors (dx, dz). Throws CableError.
CableEndForces solve_catenary(const CatenaryOptions& opts, double dx, double dz, double l0,
                              double ea, double w);

// The same state with L0 unknown and the horizontal tension H given. Throws CableError.
CableEndForces solve_catenary_l0(const CatenaryOptions& opts, double dx, double dz, double h,
                                 double ea, double w);

}  // namespace kernel
}  // namespace brq_cable
