// The loop of a declared cell and its enclosed area.
#include <cmath>

#include "brq_thinwall/thinwall_error.hpp"
#include "brq_thinwall/wall_graph.hpp"

namespace brq_thinwall {

// Traces the cell's branches into a chain of node indices, then takes the shoelace area of that
// loop; it throws on a bad branch or node index, on a chain that does not close, and on an area
// that is not finite and positive.
double WallGraph::cell_area(std::size_t k) const {
  const Cell& cell = cells.at(k);
  for (const CellEntry& e : cell)
    if (e.branch >= branches.size()) throw ThinWallError(ThinWallError::MissingBranch{k, e.branch});
  if (cell.size() < 2) throw ThinWallError(ThinWallError::OpenCell{k});
  std::vector<std::uint64_t> loop;
  loop.reserve(cell.size());
  for (std::size_t i = 0; i < cell.size(); ++i) {
    const Branch& b = branches[cell[i].branch];
    // A non-negative sign walks the branch from a to b, a negative one from b to a.
    const std::uint64_t from = cell[i].sign >= 0 ? b.a : b.b;
    const std::uint64_t to = cell[i].sign >= 0 ? b.b : b.a;
    for (std::uint64_t node : {b.a, b.b})
      if (node >= nodes.size()) throw ThinWallError(ThinWallError::MissingNode{cell[i].branch, node});
    // Each branch must start at the node where the one before ended.
    if (i > 0 && from != loop.back()) throw ThinWallError(ThinWallError::OpenCell{k});
    if (i == 0) loop.push_back(from);
    loop.push_back(to);
  }
  // Entries tracing nodes 0, 1, 2 and back give loop {0, 1, 2, 0}, whose last node must equal its
  // first.
  if (loop.back() != loop.front()) throw ThinWallError(ThinWallError::OpenCell{k});
  double twice = 0.0;
  for (std::size_t i = 0; i + 1 < loop.size(); ++i) {
    const Point& p = nodes[loop[i]];
    const Point& q = nodes[loop[i + 1]];
    // Unit square (0,0), (1,0), (1,1), (0,1) gives terms 0+1+1+0 = 2, so area 1; the same loop
    // traced the other way gives -1 and throws CellArea.
    twice += p.y * q.z - q.y * p.z;
  }
  const double area = twice / 2.0;
  if (!(std::isfinite(area) && area > 0.0)) throw ThinWallError(ThinWallError::CellArea{k, area});
  return area;
}

}  // namespace brq_thinwall
