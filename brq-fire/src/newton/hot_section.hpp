// One heated bar condensed for one iteration: its composite section, the thermal resultants the
// imposed strain and the recovery use (with the constant forces of zero-tangent fibres taken
// out) and the equivalent frame section.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "brq_fiber/section/composite_section.hpp"
#include "newton/bar_setup.hpp"

namespace brq_fire::newton {

// Each fibre's last state, and the moduli the next iteration uses.
struct FiberState {
  std::vector<double> modulus;  // what the next condensation uses
  std::vector<double> secant;   // the last secants (initially the initial moduli)
  std::vector<double> stress;   // last stress
  std::vector<double> mech;     // last mechanical strain (concrete after the dead-strain rule)
  bool tangent = false;         // `modulus` holds tangents: linearise about the last state

  explicit FiberState(const BarSetup& setup);
};

struct HotSection {
  brq_fiber::section::CompositeSection s;
  double n_th = 0.0, m_th_z = 0.0, m_th_y = 0.0;
  double e_ref = 0.0, iy = 0.0, iz = 0.0, det = 0.0;

  // EI_zz, EI_yy > 0, I_y, I_z > 0 and det > 1e-14 EI_zz EI_yy, finite.
  bool rigid() const;
};

// Integrates the bar with `moduli`: secants act on ε − ε_th; tangents on the strain past the last
// state, a zero tangent keeping the last stress as a constant force. `area` is the cold section's.
// Throws SectionError.
HotSection condense(const BarSetup& setup, const FiberState& state, std::span<const double> moduli, bool tangent,
                    double area, std::vector<brq_fiber::section::CompositeFiber>& scratch);

}  // namespace brq_fire::newton
