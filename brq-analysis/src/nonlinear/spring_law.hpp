// The law of one yielding spring on its free equation, with a residual stiffness past its bounds:
// reaction −k·s while it lies in [lo, hi], and past a bound that bound minus share·κ times the
// distance beyond it, κ its held stiffness. Share 0 is the spring itself; a small share keeps every
// set of springs positive definite and makes a part that floats free rest on its springs.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "nonlinear/spring_state.hpp"

namespace brq_analysis::nonlinear {

// A spring that the contact solve moves: it has a free equation and a positive stiffness.
struct SpringTerm {
  std::size_t spring = 0;    // position in the spring list
  std::size_t equation = 0;  // its free equation (support-frame component)
  double k = 0.0, lo = 0.0, hi = 0.0;
  double held = 0.0;  // κ: the structure's own diagonal at its equation (0: none, k stands for it)
};

// κ of term t: the stiffness of which it keeps a share past its bounds.
double held_stiffness(const SpringTerm& t);

// Displacement at which the reaction reaches lo (+∞ when lo = −∞), and hi (−∞ when hi = +∞).
double lower_yield(const SpringTerm& t);
double upper_yield(const SpringTerm& t);

// The region of displacement s.
SpringState region(const SpringTerm& t, double s);

// Reaction and energy (φ with φ' = −reaction, φ = ½k·s² between the yields) at s.
double law_reaction(const SpringTerm& t, double s, double share);
double law_energy(const SpringTerm& t, double s, double share);

// The displacements of the terms in the free vector u.
std::vector<double> term_displacements(std::span<const SpringTerm> terms, std::span<const double> u);

// Whether the states that the elastic reactions at displacements s ask of the terms, each with its
// switch margin, are `states`; the terms whose state would change are listed in `changing`.
bool states_hold(std::span<const SpringTerm> terms, std::span<const SpringState> states, std::span<const double> s,
                 std::span<const double> margins, std::vector<std::size_t>* changing = nullptr);

}  // namespace brq_analysis::nonlinear
