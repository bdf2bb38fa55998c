// One heated bar after a static solve: the strain plane from its forces, every fibre on its hot
// law, the convergence tests and the moduli of the next iteration.
#pragma once

#include <array>

#include "brq_fire/newton/fire_solve.hpp"
#include "newton/bar_setup.hpp"
#include "newton/hot_section.hpp"

namespace brq_fire::newton {

struct BarRecovery {
  FireBarState state;
  bool converged = false;
};

// `forces` are N, Ty, Tz, Mx, My, Mz at the recovery abscissa; `used` the moduli of this
// iteration. Updates `fibers` for the next iteration (secants when `next_secant`).
BarRecovery recover_bar(const BarSetup& setup, const HotSection& hot, std::span<const double> used,
                        const std::array<double, 6>& forces, const NewtonOptions& options, bool next_secant,
                        FiberState& fibers);

}  // namespace brq_fire::newton
