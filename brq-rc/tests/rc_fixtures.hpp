// Small rectangular sections for the reinforced-concrete tests (N, m, Pa).
#pragma once

#include <cmath>
#include <vector>

#include "brq_rc/section.hpp"

namespace brq_rc::testing {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kFcd = 20e6, kFyd = 434.8e6, kEs = 200e9;

inline ParabolaRectangle ec2_law() { return {kFcd, 0.002, 0.0035, 2.0}; }

// b x h centred on the origin, ny x nz fibres at cell centres.
inline ConcreteSection rectangle(double b, double h, int ny, int nz, ConcreteLaw law = ec2_law()) {
  ConcreteSection s{law, {}, kEs};
  const double dy = b / ny, dz = h / nz;
  for (int j = 0; j < nz; ++j)
    for (int i = 0; i < ny; ++i) s.fibres.push_back({-b / 2 + (i + 0.5) * dy, -h / 2 + (j + 0.5) * dz, dy * dz});
  return s;
}

inline double bar_area(double diameter) { return kPi * diameter * diameter / 4.0; }

// `count` bars of one diameter in a row at height z, spread over [-half_width, half_width].
inline void add_row(std::vector<Rebar>& bars, int count, double diameter, double z, double half_width) {
  for (int i = 0; i < count; ++i) {
    const double y = count == 1 ? 0.0 : -half_width + 2.0 * half_width * i / (count - 1);
    bars.push_back({y, z, bar_area(diameter), kFyd});
  }
}

}  // namespace brq_rc::testing
