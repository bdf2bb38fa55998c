// A reinforced-concrete rectangle as fibres for the fibre-engine benchmark and checks: a concrete
// grid with bars along the top and bottom edges.
#pragma once

#include <vector>

#include "brq_fiber/ambient/ambient_law.hpp"
#include "brq_fiber/matnl/fiber_bar_spec.hpp"

namespace brq_bench {

struct FiberSection {
  std::vector<brq_fiber::Fiber> fibers;
  std::vector<brq_fiber::ambient::AmbientLaw> laws;
};

// 0.4 m (y) by 0.8 m (z): ny x nz concrete fibres, `bars` bars of 20 mm split between two layers.
inline FiberSection rc_rectangle(int ny, int nz, int bars) {
  namespace a = brq_fiber::ambient;
  FiberSection s;
  s.laws = {a::ParabolaRectangle{20e6, 0.002, 0.0035, 2.0},
            a::AmbientLaw::ec2_strain_hardening(200e9, 435e6, 1.08, 0.05, 0.045)};
  const double b = 0.4, h = 0.8, dy = b / ny, dz = h / nz;
  for (int i = 0; i < ny; ++i) {
    for (int j = 0; j < nz; ++j) s.fibers.push_back({-b / 2 + (i + 0.5) * dy, -h / 2 + (j + 0.5) * dz, dy * dz, 0});
  }
  const int per_layer = bars / 2;
  for (int layer = 0; layer < 2; ++layer) {
    for (int k = 0; k < per_layer; ++k) {
      const double y = -0.15 + 0.3 * (per_layer > 1 ? static_cast<double>(k) / (per_layer - 1) : 0.5);
      s.fibers.push_back({y, layer == 0 ? -0.35 : 0.35, 3.14159e-4, 1});
    }
  }
  return s;
}

}  // namespace brq_bench
