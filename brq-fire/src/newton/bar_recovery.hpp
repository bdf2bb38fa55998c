// One heated bar after a static solve: the strain plane from its forces, every fibre on its hot
// law, the convergence tests and the moduli of the next iteration.
#pragma once

#include <array>
#include <cstdint>

#include "brq_fire/newton/fire_solve.hpp"
#include "newton/bar_setup.hpp"
#include "newton/hot_section.hpp"

namespace brq_fire::newton {

// The four convergence tests of a bar, in the order they are checked.
enum class BarTest : std::uint8_t { Modulus, AxialForce, MomentZ, MomentY };
const char* test_name(BarTest test);

struct BarRecovery {
  FireBarState state;
  bool converged = false;
  std::array<double, 4> misfit{};  // each test's left side over its tolerance, in BarTest order
};

// `forces` are N, Ty, Tz, Mx, My, Mz at the recovery abscissa; `used` the moduli of this
// iteration. Updates `fibers` for the next iteration (secants when `next_secant`).
BarRecovery recover_bar(const BarSetup& setup, const HotSection& hot, std::span<const double> used,
                        const std::array<double, 6>& forces, const NewtonOptions& options, bool next_secant,
                        FiberState& fibers);

}  // namespace brq_fire::newton
