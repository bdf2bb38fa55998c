// The building frame of the nonlinear benchmarks, for the factorisation benchmarks too.
#pragma once

#include <algorithm>
#include <cmath>

#include "brq_model/model.hpp"

namespace brq_bench {

// A long building: nx × 3 columns, 24 storeys of 3.5 m, beams 6 m both ways. Its narrow plan
// keeps the fill of the factor moderate, so the time goes to the nonlinear work.
inline brq_model::Model building(double target) {
  const int ny = 3, floors = 24;
  const int nx = std::max(2, static_cast<int>(std::lround(target / (6.0 * ny * (floors + 1)))));
  using namespace brq_model;
  Model m;
  m.materials.push_back(Material{1, "S355", 2.1e8, 0.3, std::nullopt, 9.81, std::nullopt});
  Props col, beam;
  col.sx = 0.02, col.ix = 1e-5, col.iy = 4e-4, col.iz = 4e-4;
  beam.sx = 0.01, beam.ix = 1e-6, beam.iy = 3e-4, beam.iz = 5e-5;
  m.sections.push_back(Section{1, "column", SectionConstant{col}});
  m.sections.push_back(Section{2, "beam", SectionConstant{beam}});
  auto node_id = [&](int i, int j, int f) { return static_cast<Id>((f * ny + j) * nx + i + 1); };
  for (int f = 0; f <= floors; ++f)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) m.nodes.push_back(Node{node_id(i, j, f), Vec3{6.0 * i, 6.0 * j, 3.5 * f}});
  Id next = 1;
  auto bar = [&](Id a, Id b, Id section) {
    Bar x;
    x.id = next++;
    x.n1 = a, x.n2 = b, x.section = section, x.material = 1;
    m.bars.push_back(x);
  };
  for (int f = 1; f <= floors; ++f)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        bar(node_id(i, j, f - 1), node_id(i, j, f), 1);
        if (i + 1 < nx) bar(node_id(i, j, f), node_id(i + 1, j, f), 2);
        if (j + 1 < ny) bar(node_id(i, j, f), node_id(i, j + 1, f), 2);
      }
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) m.supports.push_back(Support{node_id(i, j, 0), {true, true, true, true, true, true}, SupportRigid{}, std::nullopt});
  LoadCase c{1, "floors", {}};
  for (int f = 1; f <= floors; ++f)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) c.loads.push_back(load::NodalForce{node_id(i, j, f), {0.5, 0.2, -60.0, 0, 0, 0}});
  m.load_cases.push_back(c);
  return m;
}

}  // namespace brq_bench
