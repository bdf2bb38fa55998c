// Nonlinear soil records: clamped Winkler springs on support components and pseudo-plastic caps
// on the soil bed of a bar. They sit beside the model record, read only by the nonlinear soil
// solves; the elastic stiffness they yield from stays in the model (elastic supports, bar beds).
#pragma once

#include <cstdint>
#include <string_view>

#include "brq_model/model.hpp"

namespace brq_model {

// A nonlinear Winkler spring on an elastic-support component: its reaction is clamped to
// [f_lo, f_hi]; the stiffness is that of the node's elastic support.
struct SoilSpring {
  Id node = 0;
  std::uint8_t dof = 0;  // 0..5 = dx..rz
  double f_lo = 0.0;
  double f_hi = 0.0;
  friend bool operator==(const SoilSpring&, const SoilSpring&) = default;
};

// The local axis of a bar's Winkler bed that yields.
enum class SoilAxis : std::uint8_t { Fx = 0, Fy = 1, Fz = 2, Mx = 3 };

// "fx", "fy", "fz" or "mx", matched on an ASCII-lowercased copy; throws WordError
// "unknown soil axis '{}' (expected fx/fy/fz/mx)".
SoilAxis soil_axis(std::string_view word);

// A pseudo-plastic cap on the mean soil pressure of one bar.
struct BarSoilCap {
  Id bar = 0;
  double p_lim = 0.0;  // force per unit length
  SoilAxis axis = SoilAxis::Fz;
  bool pos = true;  // admit the reaction when the mean pressure is positive
  bool neg = true;  // ... and when it is negative
  friend bool operator==(const BarSoilCap&, const BarSoilCap&) = default;
};

}  // namespace brq_model
