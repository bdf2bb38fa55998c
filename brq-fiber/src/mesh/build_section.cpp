// Meshing of any simple polygon: a convex one from its germ grid; a non-convex one ear-clipped,
// each triangle meshed apart, the pieces concatenated and then joined across the seams, so that
// heat crosses from one triangle's cells to the next.
#include <algorithm>
#include <cmath>

#include "brq_fiber/mesh/fiber_mesh.hpp"
#include "brq_fiber/mesh/mesh_error.hpp"
#include "mesh/ear_clipping.hpp"
#include "mesh/polygon.hpp"
#include "mesh/tiling.hpp"

namespace brq_fiber::mesh {

namespace {

using Triangle = std::array<std::size_t, 3>;

// Each vertex k must turn left, or be within rounding of straight, into the chord to vertex k+2,
// with indices wrapping modulo n. The tolerance scales with diag², so a collinear vertex, whose
// cross product is only rounding noise, is not taken as a reflex corner.
bool is_convex(std::span<const Point> v, double diag) {
  const std::size_t n = v.size();
  for (std::size_t k = 0; k < n; ++k) {
    const Point& a = v[k];
    if (detail::cross(detail::sub(v[(k + 1) % n], a), detail::sub(v[(k + 2) % n], a)) < -1e-12 * diag * diag) {
      return false;
    }
  }
  return true;
}

// When the grid leaves no germ strictly inside, for example in a triangle narrower than the
// spacing, the vertex mean becomes the one germ, so the tiler still gets a germ. For the triangle
// (0,0),(3,0),(0,3) that germ is (1,1).
std::vector<Point> germs_or_centre(std::span<const Point> polygon, double spacing) {
  std::vector<Point> germs = grid_germs(polygon, spacing);
  if (germs.empty()) {
    Point c{0.0, 0.0};
    for (const Point& p : polygon) c = {c[0] + p[0], c[1] + p[1]};
    const auto n = static_cast<double>(polygon.size());
    germs.push_back({c[0] / n, c[1] / n});
  }
  return germs;
}

// A kept triangle's cells sit at [offset, offset + count) of the whole mesh.
struct Piece {
  std::array<std::size_t, 3> vertex{};  // polygon vertex indices, counter-clockwise
  // Running cell total of the pieces kept before this one, so the local cell c becomes the
  // whole-mesh cell offset + c.
  std::size_t offset = 0;
  // Tiling of this triangle alone, with cell indices local to it.
  detail::Tiling tiling;
};

// One cell's stretch of a seam, as distances along the seam from its lower-indexed vertex.
struct SeamSpan {
  std::size_t cell = 0;  // whole-mesh index
  double lo = 0.0, hi = 0.0;
  // Perpendicular distance from the cell's area centroid to the seam line; it is this cell's half
  // of a seam facet's distance.
  double centroid_distance = 0.0;
};

// Projects each cell's pieces on triangle edge tri_edge onto the unit seam direction and merges
// them into one [lo, hi] interval per cell. Cells that do not touch the edge are dropped, and the
// spans are sorted by lo. Both sides of a seam are measured from the same origin and dir, so their
// spans compare directly. For a seam from (0,0) to (4,0), a piece from (3,0) to (1,0) gives lo 1
// and hi 3.
std::vector<SeamSpan> seam_spans(const Piece& piece, std::size_t tri_edge, const Point& origin, const Point& dir) {
  const double length = detail::norm(dir);
  const Point u{dir[0] / length, dir[1] / length};
  const auto along = [&](const Point& p) { return (p[0] - origin[0]) * u[0] + (p[1] - origin[1]) * u[1]; };
  std::vector<SeamSpan> spans;
  const detail::Tiling& t = piece.tiling;
  for (std::size_t c = 0; c < t.pieces.size(); ++c) {
    // u is unit length, so |cross(u, centroid − origin)| is the centroid's distance from the seam
    // line.
    SeamSpan s{piece.offset + c, 0.0, 0.0, std::abs(detail::cross(u, detail::sub(t.centroids[c], origin)))};
    bool met = false;
    for (const detail::EdgePiece& e : t.pieces[c]) {
      if (e.edge != tri_edge) continue;
      const double a = along(e.a), b = along(e.b);
      // The first matching piece sets the interval, and each later piece on the same edge only
      // widens it.
      s.lo = met ? std::min({s.lo, a, b}) : std::min(a, b);
      s.hi = met ? std::max({s.hi, a, b}) : std::max(a, b);
      met = true;
    }
    if (met) spans.push_back(s);
  }
  std::sort(spans.begin(), spans.end(), [](const SeamSpan& a, const SeamSpan& b) { return a.lo < b.lo; });
  return spans;
}

// Facets between the cells of two pieces along their common triangle edge, by overlap of spans.
void join_seam(FiberMesh& mesh, const Piece& p, std::size_t ep, const Piece& q, std::size_t eq,
               std::span<const Point> polygon) {
  // The two triangles run along a shared diagonal in opposite directions, so the seam is oriented
  // from its lower polygon index. Both sides are then measured along one direction.
  const std::size_t a = std::min(p.vertex[ep], p.vertex[(ep + 1) % 3]);
  const std::size_t b = std::max(p.vertex[ep], p.vertex[(ep + 1) % 3]);
  const Point dir = detail::sub(polygon[b], polygon[a]);
  const std::vector<SeamSpan> sp = seam_spans(p, ep, polygon[a], dir);
  const std::vector<SeamSpan> sq = seam_spans(q, eq, polygon[a], dir);
  std::size_t i = 0, j = 0;
  while (i < sp.size() && j < sq.size()) {
    // Walks the two sorted span lists as in a merge. With sp [0,2] and sq [1,3], the overlap is 2
    // − 1 = 1, and i advances because 2 < 3.
    const double overlap = std::min(sp[i].hi, sq[j].hi) - std::max(sp[i].lo, sq[j].lo);
    // Spans that only touch or do not meet give an overlap of zero or less, which never reaches
    // the positive floor.
    if (overlap >= mesh.facet_floor) {
      const std::size_t ci = std::min(sp[i].cell, sq[j].cell), cj = std::max(sp[i].cell, sq[j].cell);
      // The facet distance is the sum of both centroids' distances to the seam, not a germ-to-germ
      // distance. The pair is stored as (smaller, larger) to match the tiler's facets.
      mesh.interior_facets.push_back({ci, cj, overlap, sp[i].centroid_distance + sq[j].centroid_distance});
      // Both directions are appended after the piece's own neighbour lists, which are re-sorted at
      // the end.
      mesh.neighbours[ci].push_back({cj, overlap});
      mesh.neighbours[cj].push_back({ci, overlap});
    }
    if (sp[i].hi < sq[j].hi) {
      ++i;
    } else {
      ++j;
    }
  }
}

// Polygon edge of triangle edge p -> q, or none for a seam.
bool polygon_edge_of(std::size_t p, std::size_t q, std::size_t n, std::size_t& edge) {
  // Indices adjacent modulo n form a polygon edge, named by its start. With n = 5, both (4,0) and
  // (0,4) give edge 4. Any other pair is a diagonal from the ear clipping.
  if (q == (p + 1) % n) {
    edge = p;
    return true;
  }
  if (p == (q + 1) % n) {
    edge = q;
    return true;
  }
  return false;
}

void append_piece(FiberMesh& mesh, const Piece& piece, std::size_t n) {
  const FiberMesh& m = piece.tiling.mesh;
  const std::size_t off = piece.offset;
  mesh.germs.insert(mesh.germs.end(), m.germs.begin(), m.germs.end());
  mesh.areas.insert(mesh.areas.end(), m.areas.begin(), m.areas.end());
  for (const InteriorFacet& f : m.interior_facets) {
    mesh.interior_facets.push_back({f.i + off, f.j + off, f.length, f.distance});
  }
  for (const auto& list : m.neighbours) {
    std::vector<Neighbour> shifted;
    for (const Neighbour& nb : list) shifted.push_back({nb.cell + off, nb.length});
    mesh.neighbours.push_back(std::move(shifted));
  }
  for (const BoundaryFacet& f : m.boundary_facets) {
    std::size_t edge = 0;
    if (polygon_edge_of(piece.vertex[f.edge], piece.vertex[(f.edge + 1) % 3], n, edge)) {
      mesh.boundary_facets.push_back({f.cell + off, edge, f.length, f.distance});
    }
  }
}

// Tiles each ear-clipping triangle separately and skips failing slivers. It concatenates the
// pieces, joins every shared diagonal, restores sorted order and checks that the cell areas add up
// to the polygon's area.
FiberMesh build_non_convex(std::span<const Point> polygon, double spacing, double min_facet, double diag,
                           const std::vector<Triangle>& triangles) {
  const std::size_t n = polygon.size();
  std::vector<Piece> pieces;
  std::size_t cells = 0;
  for (Triangle tri : triangles) {
    const Point& va = polygon[tri[0]];
    // The tiler rejects clockwise input. The swap also keeps vertex counter-clockwise, so two
    // triangles sharing a diagonal traverse it as a→b and b→a, which the seam search below relies
    // on.
    if (detail::cross(detail::sub(polygon[tri[1]], va), detail::sub(polygon[tri[2]], va)) < 0.0) {
      std::swap(tri[1], tri[2]);
    }
    const std::array<Point, 3> corners{polygon[tri[0]], polygon[tri[1]], polygon[tri[2]]};
    try {
      pieces.push_back({tri, cells, detail::tile(corners, germs_or_centre(corners, spacing), min_facet)});
    } catch (const MeshError&) {
      // Only a triangle of near-zero area, relative to the polygon's diag², may fail and be
      // skipped. Any other MeshError propagates.
      if (std::abs(detail::twice_signed_area(corners)) / 2.0 <= 1e-9 * diag * diag) continue;  // sliver
      throw;
    }
    // cells advances only after a successful push, so the offsets stay contiguous.
    cells += pieces.back().tiling.mesh.germs.size();
  }
  // Every triangle was skipped as a sliver.
  if (cells == 0) throw MeshError(MeshError::NoGerms{});

  FiberMesh mesh;
  mesh.polygon.assign(polygon.begin(), polygon.end());
  // Same floor rule as the tiler, but with the whole polygon's diagonal. It decides which seam
  // overlaps become facets.
  mesh.facet_floor = std::max(min_facet, 1e-12 * diag);
  for (const Piece& piece : pieces) append_piece(mesh, piece, n);

  // For each diagonal edge a→b of piece p, a later piece holding b→a shares that seam. Searching
  // only q > p joins each seam once.
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    for (std::size_t ep = 0; ep < 3; ++ep) {
      const std::size_t a = pieces[p].vertex[ep], b = pieces[p].vertex[(ep + 1) % 3];
      std::size_t edge = 0;
      if (polygon_edge_of(a, b, n, edge)) continue;
      for (std::size_t q = p + 1; q < pieces.size(); ++q) {
        for (std::size_t eq = 0; eq < 3; ++eq) {
          if (pieces[q].vertex[eq] == b && pieces[q].vertex[(eq + 1) % 3] == a) {
            join_seam(mesh, pieces[p], ep, pieces[q], eq, polygon);
          }
        }
      }
    }
  }
  // The seams add facets out of order, so they are sorted to the (i, j) order of a single tiling.
  std::sort(mesh.interior_facets.begin(), mesh.interior_facets.end(),
            [](const InteriorFacet& x, const InteriorFacet& y) { return x.i != y.i ? x.i < y.i : x.j < y.j; });
  // A corner cell meets two polygon edges through its triangle's edges, whose order need not be
  // the polygon's (edge n-1 before edge 0 at vertex 0).
  std::sort(mesh.boundary_facets.begin(), mesh.boundary_facets.end(),
            [](const BoundaryFacet& x, const BoundaryFacet& y) {
              return x.cell != y.cell ? x.cell < y.cell : x.edge < y.edge;
            });
  for (auto& list : mesh.neighbours) {
    std::sort(list.begin(), list.end(), [](const Neighbour& x, const Neighbour& y) { return x.cell < y.cell; });
  }
  // Recomputed from the kept boundary facets, so a cell whose triangle edges are all seams is not
  // marked.
  mesh.on_boundary.assign(cells, false);
  for (const BoundaryFacet& f : mesh.boundary_facets) mesh.on_boundary[f.cell] = true;

  double area_sum = 0.0;
  for (double a : mesh.areas) area_sum += a;
  const double area = detail::twice_signed_area(polygon) / 2.0;
  // The area of skipped slivers shows up here as a shortfall against the polygon's area.
  if (std::abs(area_sum - area) > 1e-4 * area) throw MeshError(MeshError::TilingInvariant{});
  return mesh;
}

}  // namespace

// Checks finiteness, vertex count and orientation, then meshes a convex polygon directly from its
// germ grid, and a non-convex one through ear clipping.
FiberMesh FiberMesh::build_section(std::span<const Point> polygon, double spacing, double min_facet) {
  const auto finite = [](const Point& p) { return std::isfinite(p[0]) && std::isfinite(p[1]); };
  if (!(std::isfinite(spacing) && spacing > 0.0) || !std::all_of(polygon.begin(), polygon.end(), finite)) {
    throw MeshError(MeshError::NonFinite{});
  }
  if (polygon.size() < 3) throw MeshError(MeshError::Degenerate{});
  // The negated test rejects zero area as well as clockwise order.
  if (!(detail::twice_signed_area(polygon) > 0.0)) throw MeshError(MeshError::NotCounterClockwise{});
  const double diag = detail::bounding_box(polygon).diagonal();

  if (is_convex(polygon, diag)) {
    const double candidates = detail::grid_candidates(detail::bounding_box(polygon), spacing);
    // grid_germs enforces the same limit but throws std::logic_error, so checking here first
    // reports it as a MeshError.
    if (candidates > max_grid_candidates) throw MeshError(MeshError::GridTooLarge{spacing, candidates});
    return build(polygon, germs_or_centre(polygon, spacing), min_facet);
  }
  const std::vector<Triangle> triangles = detail::ear_clip(polygon);
  // Each triangle gets its own grid, so the limit applies to the sum over the triangles' bounding
  // boxes, which may overlap.
  double candidates = 0.0;
  for (const Triangle& tri : triangles) {
    const std::array<Point, 3> corners{polygon[tri[0]], polygon[tri[1]], polygon[tri[2]]};
    candidates += detail::grid_candidates(detail::bounding_box(corners), spacing);
  }
  if (candidates > max_grid_candidates) throw MeshError(MeshError::GridTooLarge{spacing, candidates});
  return build_non_convex(polygon, spacing, min_facet, diag, triangles);
}

}  // namespace brq_fiber::mesh
