// Where a bar sits among the nodes: what turns a case's node displacements into the bar's end
// displacements in its local axes, so that a solved case need not keep them per bar.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "brq_elements/matrix12.hpp"
#include "brq_elements/rigid_links.hpp"

namespace brq_analysis {

struct BarPlacement {
  std::size_t node_or = 0;  // node positions: six entries each in a case's full displacements
  std::size_t node_ex = 0;
  brq_elements::Mat3 frame{};                   // rows: local x, y, z in global components
  std::optional<brq_elements::RigidLinks> ecc;  // rigid end links, when an end is offset
  // False for a bar with released ends: its end displacements depend on the case's loads too.
  bool from_nodes = true;
};
using BarPlacements = std::vector<BarPlacement>;

// The end displacements in local axes from the twelve global displacements of the origin and
// extremity nodes: through the rigid links, then turned into the bar's frame.
brq_elements::Vec12 local_end_displacements(const brq_elements::Mat3& frame,
                                            const std::optional<brq_elements::RigidLinks>& ecc,
                                            const brq_elements::Vec12& d);

// The same read from a case's full displacements (six per node, node order); the bar's nodes
// must lie within them.
brq_elements::Vec12 local_end_displacements(const BarPlacement& bar, std::span<const double> u_full);

}  // namespace brq_analysis
