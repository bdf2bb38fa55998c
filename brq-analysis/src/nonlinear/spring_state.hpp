// The state of a yielding spring and the rule by which its elastic reaction switches it.
#pragma once

namespace brq_analysis::nonlinear {

// Below the lower bound, in contact, above the upper bound.
enum class SpringState : signed char { AtLower = -1, Contact = 0, AtUpper = 1 };

// Relative margin (of the change reference) by which a reaction must cross a bound to change a
// spring's state: a spring whose reaction sits on its bound gives the same answer in either
// state, and rounding must not make it flip back and forth.
inline constexpr double kSpringSwitchTol = 1e-10;

// The state that elastic reaction r asks of a spring now in state `now`, with the margin.
SpringState next_spring_state(SpringState now, double r, double lo, double hi, double margin);

}  // namespace brq_analysis::nonlinear
