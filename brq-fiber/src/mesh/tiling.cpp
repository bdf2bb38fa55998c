// Voronoi cells of germs in a convex polygon: each cell starts as the polygon and is cut by the
// bisector half-plane of every Delaunay neighbour; vertex labels remember which edge or which
// neighbour each cell edge lies on.
#include "mesh/tiling.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "brq_analysis/delaunay/delaunay.hpp"
#include "brq_fiber/mesh/mesh_error.hpp"
#include "mesh/polygon.hpp"

namespace brq_fiber::mesh::detail {

namespace {

// Tells whether a cell edge lies on a polygon edge or on the bisector with a neighbour germ, and
// which one.
struct Label {
  bool neighbour = false;  // else a polygon edge
  std::size_t index = 0;
};

struct Vertex {
  Point p{};
  Label label;  // names the cell edge leaving this vertex
};

// Degeneracy is tested before orientation, so a near-zero area reports Degenerate, not
// NotCounterClockwise. All tolerances scale with diag or diag².
void check_polygon(std::span<const Point> polygon, double diag) {
  const std::size_t n = polygon.size();
  const double s = twice_signed_area(polygon);
  if (n < 3 || diag == 0.0 || std::abs(s) <= 1e-12 * diag * diag) throw MeshError(MeshError::Degenerate{});
  if (s < 0.0) throw MeshError(MeshError::NotCounterClockwise{});
  for (std::size_t k = 0; k < n; ++k) {
    const Point& a = polygon[k];
    const Point& b = polygon[(k + 1) % n];
    const Point& c = polygon[(k + 2) % n];
    if (norm(sub(b, a)) <= 1e-12 * diag) throw MeshError(MeshError::Degenerate{});
    if (cross(sub(b, a), sub(c, a)) < -1e-12 * diag * diag) throw MeshError(MeshError::NotConvex{});
  }
}

// Sort by (y, z) and sweep a band of width tol: near pairs without all-pairs work.
void check_coincidence(std::span<const Point> germs, double tol) {
  std::vector<std::size_t> order(germs.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Sorted lexicographically by (y, z). Once the y gap exceeds tol, no later point in order can
  // lie within tol, so the inner loop breaks.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return germs[a] < germs[b]; });
  for (std::size_t p = 0; p < order.size(); ++p) {
    for (std::size_t q = p + 1; q < order.size(); ++q) {
      const Point& a = germs[order[p]];
      const Point& b = germs[order[q]];
      if (b[0] - a[0] > tol) break;
      const Point d = sub(b, a);
      if (d[0] * d[0] + d[1] * d[1] <= tol * tol) {
        throw MeshError(MeshError::CoincidentGerms{std::min(order[p], order[q]), std::max(order[p], order[q])});
      }
    }
  }
}

// Finiteness is checked first, so the later arithmetic sees only finite numbers. Then the polygon,
// the germ count, each germ strictly left of every edge (on an edge counts as outside) and, last,
// near-coincidence are checked.
void validate(std::span<const Point> polygon, std::span<const Point> germs, double min_facet, double diag) {
  const auto finite = [](const Point& p) { return std::isfinite(p[0]) && std::isfinite(p[1]); };
  if (!std::all_of(polygon.begin(), polygon.end(), finite) || !std::all_of(germs.begin(), germs.end(), finite) ||
      !std::isfinite(min_facet)) {
    throw MeshError(MeshError::NonFinite{});
  }
  check_polygon(polygon, diag);
  if (germs.empty()) throw MeshError(MeshError::NoGerms{});
  for (std::size_t g = 0; g < germs.size(); ++g) {
    for (std::size_t k = 0; k < polygon.size(); ++k) {
      if (!(side_of_edge(polygon, k, germs[g]) > 0.0)) throw MeshError(MeshError::GermOutside{g});
    }
  }
  check_coincidence(germs, 1e-9 * diag);
}

// Per germ, the other germs it shares a Delaunay triangle with, ascending. Without any triangle
// every other germ is a candidate: `all` is set and the lists stay empty, since storing n² pairs
// would outgrow the mesh itself.
struct Candidates {
  bool all = false;
  std::vector<std::vector<std::size_t>> lists;
};

// Each triangle adds its other two vertices to each vertex's list, and sort plus unique removes
// the repeats from triangles that share an edge. When the triangulation is empty, all is set and
// each cell is clipped by every other germ.
Candidates candidates_of(std::span<const Point> germs) {
  const std::vector<brq_analysis::delaunay::Triangle> triangles = brq_analysis::delaunay::delaunay_hilbert(germs);
  if (triangles.empty()) return {true, {}};
  Candidates out{false, std::vector<std::vector<std::size_t>>(germs.size())};
  for (const auto& t : triangles) {
    for (int a = 0; a < 3; ++a) {
      out.lists[t[a]].push_back(t[(a + 1) % 3]);
      out.lists[t[a]].push_back(t[(a + 2) % 3]);
    }
  }
  for (auto& c : out.lists) {
    std::sort(c.begin(), c.end());
    c.erase(std::unique(c.begin(), c.end()), c.end());
  }
  return out;
}

// When any coordinate exceeds half of the largest double, a + b could overflow to infinity, so
// each term is halved first.
Point midpoint(const Point& a, const Point& b) {
  constexpr double half_max = std::numeric_limits<double>::max() / 2.0;
  const bool large = std::max({std::abs(a[0]), std::abs(a[1]), std::abs(b[0]), std::abs(b[1])}) > half_max;
  if (large) return {a[0] / 2.0 + b[0] / 2.0, a[1] / 2.0 + b[1] / 2.0};
  return {(a[0] + b[0]) / 2.0, (a[1] + b[1]) / 2.0};
}

// Keeps the part of `cell` where (gj - gi).(p - m) <= 0; new vertices on the bisector carry the
// label of neighbour j.
void clip(std::vector<Vertex>& cell, std::vector<Vertex>& out, const Point& gi, const Point& gj, std::size_t j) {
  // s(p) is zero on the bisector, negative on gi's side and positive on gj's. For gi = (0,0) and
  // gj = (2,0), m is (1,0) and s(p) = 2(p_y − 1), so points with p_y ≤ 1 are kept.
  const Point n = sub(gj, gi);
  const Point m = midpoint(gi, gj);
  const auto s = [&](const Point& p) { return n[0] * (p[0] - m[0]) + n[1] * (p[1] - m[1]); };
  out.clear();
  const std::size_t count = cell.size();
  for (std::size_t l = 0; l < count; ++l) {
    const Vertex& w0 = cell[l];
    const Vertex& w1 = cell[(l + 1) % count];
    const double s0 = s(w0.p), s1 = s(w1.p);
    const auto crossing = [&] {
      // The branches call this only when s0 and s1 lie on opposite sides of zero, so s0 − s1 is
      // nonzero and t lies in [0, 1).
      const double t = s0 / (s0 - s1);
      return Point{w0.p[0] + t * (w1.p[0] - w0.p[0]), w0.p[1] + t * (w1.p[1] - w0.p[1])};
    };
    // A kept vertex keeps its label. At an exit crossing, the kept boundary continues along the
    // bisector, so it is labelled j. At an entry crossing, it continues the rest of edge w0→w1, so
    // it takes w0's label.
    if (s0 <= 0.0) {
      out.push_back(w0);
      if (s1 > 0.0) out.push_back({crossing(), Label{true, j}});
    } else if (s1 <= 0.0) {
      out.push_back({crossing(), w0.label});
    }
  }
  // The swap leaves the result in cell and reuses the old buffer as scratch for the next clip.
  cell.swap(out);
}

struct CellMeasure {
  double area = 0.0;
  Point centroid{};
  std::vector<Neighbour> neighbours;  // by label, summed
  std::vector<EdgePiece> pieces;
  std::vector<double> edge_lengths;  // per polygon edge
};

// Computes the shoelace area and centroid. For the unit square, cy = 2 + 1 = 3 and 3 / (6·1) =
// 0.5. A neighbour labelling several edges gets their lengths summed, and each polygon-edge piece
// is kept for seam joining.
CellMeasure measure(const std::vector<Vertex>& cell, std::size_t edge_count) {
  CellMeasure m;
  m.edge_lengths.assign(edge_count, 0.0);
  double cy = 0.0, cz = 0.0;
  const std::size_t count = cell.size();
  for (std::size_t l = 0; l < count; ++l) {
    const Vertex& a = cell[l];
    const Point& b = cell[(l + 1) % count].p;
    const double c = cross(a.p, b);
    m.area += c;
    cy += (a.p[0] + b[0]) * c;
    cz += (a.p[1] + b[1]) * c;
    const double length = norm(sub(b, a.p));
    // Zero-length or NaN edges still add to the area but get no label entry.
    if (!(length > 0.0)) continue;
    if (a.label.neighbour) {
      auto it = std::find_if(m.neighbours.begin(), m.neighbours.end(),
                             [&](const Neighbour& nb) { return nb.cell == a.label.index; });
      if (it == m.neighbours.end()) {
        m.neighbours.push_back({a.label.index, length});
      } else {
        it->length += length;
      }
    } else {
      m.edge_lengths[a.label.index] += length;
      m.pieces.push_back({a.label.index, a.p, b});
    }
  }
  m.area *= 0.5;
  // A zero-area cell keeps the default centroid, and tile leaves the germ in its place.
  if (m.area != 0.0) m.centroid = {cy / (6.0 * m.area), cz / (6.0 * m.area)};
  std::sort(m.neighbours.begin(), m.neighbours.end(),
            [](const Neighbour& x, const Neighbour& y) { return x.cell < y.cell; });
  return m;
}

// One facet per unordered pair seen from either side, length the mean of both sides' lengths.
std::vector<InteriorFacet> interior_facets(const FiberMesh& mesh) {
  struct Side {
    std::size_t i, j;
    double li, lj;
  };
  std::vector<Side> sides;
  for (std::size_t c = 0; c < mesh.neighbours.size(); ++c) {
    for (const Neighbour& nb : mesh.neighbours[c]) {
      if (c < nb.cell) {
        sides.push_back({c, nb.cell, nb.length, 0.0});
      } else {
        sides.push_back({nb.cell, c, 0.0, nb.length});
      }
    }
  }
  std::sort(sides.begin(), sides.end(), [](const Side& a, const Side& b) {
    return a.i != b.i ? a.i < b.i : a.j < b.j;
  });
  std::vector<InteriorFacet> facets;
  for (std::size_t s = 0; s < sides.size();) {
    double li = 0.0, lj = 0.0;
    std::size_t e = s;
    for (; e < sides.size() && sides[e].i == sides[s].i && sides[e].j == sides[s].j; ++e) {
      li += sides[e].li;
      lj += sides[e].lj;
    }
    const double length = (li + lj) / 2.0;
    if (length >= mesh.facet_floor) {
      const std::size_t i = sides[s].i, j = sides[s].j;
      facets.push_back({i, j, length, norm(sub(mesh.germs[j], mesh.germs[i]))});
    }
    s = e;
  }
  return facets;
}

}  // namespace

// Validates the input and finds each germ's candidate neighbours. Each cell starts as the whole
// polygon, clipped by the candidates' bisectors and then measured. Boundary facets are collected
// per cell, interior facets only after all cells, and the total area is checked.
Tiling tile(std::span<const Point> polygon, std::span<const Point> germs, double min_facet) {
  const double diag = bounding_box(polygon).diagonal();
  validate(polygon, germs, min_facet, diag);

  const std::size_t n_cells = germs.size();
  const std::size_t n_edges = polygon.size();
  const Candidates candidates = candidates_of(germs);

  Tiling t;
  FiberMesh& mesh = t.mesh;
  mesh.polygon.assign(polygon.begin(), polygon.end());
  mesh.germs.assign(germs.begin(), germs.end());
  mesh.areas.assign(n_cells, 0.0);
  mesh.on_boundary.assign(n_cells, false);
  mesh.neighbours.resize(n_cells);
  // validate has ensured diag > 0, so the floor is positive even when min_facet is zero or
  // negative.
  mesh.facet_floor = std::max(min_facet, 1e-12 * diag);
  t.centroids.assign(germs.begin(), germs.end());
  t.pieces.resize(n_cells);

  std::vector<Vertex> cell, scratch;
  double area_sum = 0.0;
  for (std::size_t i = 0; i < n_cells; ++i) {
    cell.clear();
    for (std::size_t k = 0; k < n_edges; ++k) cell.push_back({polygon[k], Label{false, k}});
    const auto clip_by = [&](std::size_t j) {
      clip(cell, scratch, germs[i], germs[j], j);
      // Fewer than three vertices means the cell has vanished, so further clipping stops.
      return cell.size() >= 3;
    };
    if (candidates.all) {
      for (std::size_t j = 0; j < n_cells; ++j) {
        if (j != i && !clip_by(j)) break;
      }
    } else {
      for (std::size_t j : candidates.lists[i]) {
        if (!clip_by(j)) break;
      }
    }
    // An empty cell keeps zero area, no neighbours, no pieces and its germ as centroid.
    if (cell.size() < 3) continue;
    CellMeasure m = measure(cell, n_edges);
    mesh.areas[i] = m.area;
    area_sum += m.area;
    if (m.area != 0.0) t.centroids[i] = m.centroid;
    mesh.neighbours[i] = std::move(m.neighbours);
    t.pieces[i] = std::move(m.pieces);
    for (std::size_t k = 0; k < n_edges; ++k) {
      if (m.edge_lengths[k] >= mesh.facet_floor) {  // the floor is > 0: absent edges stay out
        // side_of_edge divided by the edge length is the germ's perpendicular distance to the edge
        // line.
        mesh.boundary_facets.push_back({i, k, m.edge_lengths[k], side_of_edge(polygon, k, germs[i]) /
                                                                       norm(sub(polygon[(k + 1) % n_edges], polygon[k]))});
        mesh.on_boundary[i] = true;
      }
    }
  }
  const double area = twice_signed_area(polygon) / 2.0;
  // The cells must cover the polygon to within a relative 1e-4 of its area.
  if (std::abs(area_sum - area) > 1e-4 * area) throw MeshError(MeshError::TilingInvariant{});
  // Runs only after every cell is measured, because each facet combines both cells' neighbour
  // lists.
  mesh.interior_facets = interior_facets(mesh);
  return t;
}

}  // namespace brq_fiber::mesh::detail

namespace brq_fiber::mesh {

// Keeps only the mesh, dropping the centroids and edge pieces.
FiberMesh FiberMesh::build(std::span<const Point> polygon, std::span<const Point> germs, double min_facet) {
  return detail::tile(polygon, germs, min_facet).mesh;
}

}  // namespace brq_fiber::mesh
