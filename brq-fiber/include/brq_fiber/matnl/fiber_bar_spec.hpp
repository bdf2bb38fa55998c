// A bar promoted to a force-based fibre element: its section's fibres and laws and where the
// sections sit along the bar. Stored unchecked; the material-nonlinear solve validates it.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "brq_fiber/ambient/ambient_law.hpp"

namespace brq_fiber {

// One fibre in the bar's local section axes; `law_index` points into the laws beside the fibres.
struct Fiber {
  double y = 0.0;
  double z = 0.0;
  double area = 0.0;
  std::uint64_t law_index = 0;
  friend bool operator==(const Fiber&, const Fiber&) = default;
};

// Distributed plasticity over `points` Gauss-Lobatto stations.
struct GaussLobatto {
  std::uint64_t points = 5;
  friend bool operator==(const GaussLobatto&, const GaussLobatto&) = default;
};
// One section at relative abscissa `xi` acting as a hinge of length `hinge_length`.
struct Concentrated {
  double xi = 0.5;
  double hinge_length = 0.0;
  friend bool operator==(const Concentrated&, const Concentrated&) = default;
};
using StationRule = std::variant<GaussLobatto, Concentrated>;

namespace matnl {

struct FiberBarSpec {
  std::int64_t bar = 0;
  std::vector<Fiber> fibers;
  std::vector<ambient::AmbientLaw> laws;
  StationRule rule;
  friend bool operator==(const FiberBarSpec&, const FiberBarSpec&) = default;
};

}  // namespace matnl
}  // namespace brq_fiber
