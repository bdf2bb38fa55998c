// Section polygons shared by the mesh tests, and a check that facets join every cell.
#pragma once

#include <vector>

#include "brq_fiber/mesh/fiber_mesh.hpp"

namespace brq_fiber::testing {

using mesh::Point;

inline const std::vector<Point> kUnitSquare{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
inline const std::vector<Point> kL{{0, 0}, {1, 0}, {1, 0.5}, {0.5, 0.5}, {0.5, 1}, {0, 1}};
inline const std::vector<Point> kInvertedT{{0, 0}, {0.6, 0}, {0.6, 0.1}, {0.4, 0.1},
                                           {0.4, 0.4}, {0.2, 0.4}, {0.2, 0.1}, {0, 0.1}};

// Cells reached from cell 0 through interior facets.
inline std::size_t connected_cells(const mesh::FiberMesh& m) {
  std::vector<std::vector<std::size_t>> adj(m.germs.size());
  for (const auto& f : m.interior_facets) {
    adj[f.i].push_back(f.j);
    adj[f.j].push_back(f.i);
  }
  std::vector<bool> seen(m.germs.size(), false);
  std::vector<std::size_t> stack{0};
  seen[0] = true;
  std::size_t count = 0;
  while (!stack.empty()) {
    const std::size_t c = stack.back();
    stack.pop_back();
    ++count;
    for (std::size_t n : adj[c]) {
      if (!seen[n]) {
        seen[n] = true;
        stack.push_back(n);
      }
    }
  }
  return count;
}

}  // namespace brq_fiber::testing
