// Timing of the reinforced-concrete section checks and the thin-walled properties: the state solve
// and the biaxial ULS capacity (neutral-axis direction turned onto the action's ray) of a 0.3 x 0.6
// rectangle with 1,800 and 7,200 fibres, and the properties of a wall graph of 1,000 branches and
// 10 cells.
//
// Build: make bench (from the repository root; the program lands in build-bench/bench/).
// Usage: section_properties_bench
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "brq_rc/capacity.hpp"
#include "brq_rc/state.hpp"
#include "brq_thinwall/wall_graph.hpp"

namespace {

using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

brq_rc::ConcreteSection rectangle(int ny, int nz) {
  brq_rc::ConcreteSection s{brq_rc::ParabolaRectangle{20e6, 0.002, 0.0035, 2.0}, {}, 200e9};
  const double b = 0.3, h = 0.6, dy = b / ny, dz = h / nz;
  for (int j = 0; j < nz; ++j)
    for (int i = 0; i < ny; ++i) s.fibres.push_back({-b / 2 + (i + 0.5) * dy, -h / 2 + (j + 0.5) * dz, dy * dz});
  return s;
}

void time_rc(int ny, int nz) {
  const brq_rc::ConcreteSection s = rectangle(ny, nz);
  std::vector<brq_rc::Rebar> bars;
  for (double y : {-0.1, -0.08, 0.08, 0.1})
    for (double z : {-0.25, 0.25}) bars.push_back({y, z, 3.14159e-4, 434.8e6});
  auto t0 = Clock::now();
  const brq_rc::SectionAction r = brq_rc::capacity::ultimate_capacity(s, bars, {-500e3, -100e3, -100e3});
  const double t_cap = seconds_since(t0);
  t0 = Clock::now();
  const brq_rc::SectionState st = brq_rc::state::solve_state(s, bars, {-500e3, -60e3, -40e3});
  const double t_state = seconds_since(t0);
  std::printf("%zu fibres: ultimate_capacity (biaxial) %.3f s (N_R = %.0f), solve_state %.4f s (eps0 = %.3e)\n",
              s.fibres.size(), t_cap, r.n, t_state, st.eps0);
}

// A chain of 10 rectangular cells side by side, walls split into short branches.
brq_thinwall::WallGraph cell_chain(int cells, int total_branches) {
  using brq_thinwall::CellEntry;
  brq_thinwall::WallGraph g;
  // Corner nodes: bottom row 0..cells, top row cells+1..2*cells+1.
  for (int i = 0; i <= cells; ++i) g.nodes.push_back({double(i), 0.0});
  for (int i = 0; i <= cells; ++i) g.nodes.push_back({double(i), 1.0});
  const int walls = 3 * cells + 1;
  const int per_wall = total_branches / walls;
  std::vector<std::vector<std::uint64_t>> wall_branches;
  auto add_wall = [&](std::uint64_t a, std::uint64_t b, double t) {
    std::vector<std::uint64_t> ids;
    std::uint64_t prev = a;
    for (int k = 1; k <= per_wall; ++k) {
      std::uint64_t next = b;
      if (k < per_wall) {
        const double f = double(k) / per_wall;
        g.nodes.push_back({g.nodes[a].y + f * (g.nodes[b].y - g.nodes[a].y),
                           g.nodes[a].z + f * (g.nodes[b].z - g.nodes[a].z)});
        next = g.nodes.size() - 1;
      }
      ids.push_back(g.branches.size());
      g.branches.push_back({prev, next, t});
      prev = next;
    }
    wall_branches.push_back(ids);
  };
  const std::uint64_t top = cells + 1;
  for (int i = 0; i < cells; ++i) add_wall(i, i + 1, 0.02);              // bottom walls 0..cells-1
  for (int i = 0; i < cells; ++i) add_wall(top + i, top + i + 1, 0.02);  // top walls
  for (int i = 0; i <= cells; ++i) add_wall(i, top + i, 0.012);          // webs
  for (int c = 0; c < cells; ++c) {
    brq_thinwall::Cell cell;
    for (auto id : wall_branches[c]) cell.push_back({id, 1});
    for (auto id : wall_branches[2 * cells + c + 1]) cell.push_back({id, 1});
    const auto& t = wall_branches[cells + c];
    for (auto it = t.rbegin(); it != t.rend(); ++it) cell.push_back({*it, -1});
    const auto& w = wall_branches[2 * cells + c];
    for (auto it = w.rbegin(); it != w.rend(); ++it) cell.push_back({*it, -1});
    g.cells.push_back(cell);
  }
  return g;
}

void time_thinwall() {
  const brq_thinwall::WallGraph g = cell_chain(10, 1000);
  const auto t0 = Clock::now();
  const brq_thinwall::ThinWallProps p = g.properties();
  std::printf("wall graph, %zu branches, %zu cells: properties %.3f s (J = %.6g, a_sz = %.6g)\n", g.branches.size(),
              g.cells.size(), seconds_since(t0), p.j, p.a_sz.value_or(0.0));
}

}  // namespace

int main() {
  time_rc(30, 60);
  time_rc(60, 120);
  time_thinwall();
}
