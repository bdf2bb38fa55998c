// Fibre sections for the engine tests.
#pragma once

#include <cstdint>
#include <vector>

#include "brq_fiber/matnl/fiber_bar_spec.hpp"

namespace brq_fiber::testing {

// A b (along y) by h (along z) rectangle centred on the origin, cut into ny x nz equal fibres.
inline std::vector<Fiber> rectangle(double b, double h, int ny, int nz, std::uint64_t law = 0) {
  std::vector<Fiber> fibers;
  fibers.reserve(static_cast<std::size_t>(ny) * static_cast<std::size_t>(nz));
  const double dy = b / ny, dz = h / nz;
  for (int i = 0; i < ny; ++i) {
    for (int j = 0; j < nz; ++j) {
      fibers.push_back({-b / 2 + (i + 0.5) * dy, -h / 2 + (j + 0.5) * dz, dy * dz, law});
    }
  }
  return fibers;
}

}  // namespace brq_fiber::testing
