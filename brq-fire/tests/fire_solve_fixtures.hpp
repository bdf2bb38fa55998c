// A 3 m cantilever along global X (local y = global Y, local z = global Z) with a 0.3 × 0.3 m
// section, its fibre mesh and the steels of the fire-solve tests.
#pragma once

#include <optional>
#include <vector>

#include "brq_fiber/mesh/fiber_mesh.hpp"
#include "brq_fiber/steel_fire/steel_fire_material.hpp"
#include "brq_fire/newton/fire_solve.hpp"
#include "brq_model/builder.hpp"

namespace brq_fire::testing {

using brq_fiber::mesh::FiberMesh;
using brq_fiber::mesh::Point;
using brq_fiber::steel_fire::SteelFireMaterial;

inline constexpr double kLength = 3.0;
inline const brq_fiber::material::FireMaterial kFireConcrete{false, 1.5, 2400.0, 30e9, 30e6, false};
inline const SteelFireMaterial kRebarSteel = SteelFireMaterial::reinforcing(200e9, 500e6, 0);
inline const SteelFireMaterial kS355 = SteelFireMaterial::structural(210e9, 355e6);

inline const FiberMesh& square_mesh() {
  static const FiberMesh mesh = [] {
    const std::vector<Point> square{{-0.15, -0.15}, {0.15, -0.15}, {0.15, 0.15}, {-0.15, 0.15}};
    return FiberMesh::build_section(square, 0.05, 1e-9);
  }();
  return mesh;
}

inline brq_model::Props square_props() {
  brq_model::Props p;
  p.sx = 0.09;
  p.iy = p.iz = 0.3 * 0.3 * 0.3 * 0.3 / 12.0;
  p.ix = 0.141 * 0.3 * 0.3 * 0.3 * 0.3;
  return p;
}

// Node 1 clamped at the origin, node 2 free at the tip, bar 1, one empty load case.
inline brq_model::ModelBuilder cantilever(std::optional<double> alpha_temp = std::nullopt) {
  brq_model::ModelBuilder b;
  const brq_model::Id n1 = b.add_node(0, 0, 0);
  const brq_model::Id n2 = b.add_node(kLength, 0, 0);
  brq_model::Material m;
  m.e = 30e9;
  m.alpha_temp = alpha_temp;
  const brq_model::Id mat = b.add_material(m);
  const brq_model::Id sec = b.add_section(brq_model::SectionConstant{square_props()});
  brq_model::Bar bar;
  bar.n1 = n1;
  bar.n2 = n2;
  bar.section = sec;
  bar.material = mat;
  b.add_bar(bar);
  brq_model::Support clamp;
  clamp.node = n1;
  clamp.blocked = {true, true, true, true, true, true};
  b.add_support(clamp);
  b.add_load_case();
  return b;
}

inline void tip_force(brq_model::Model& m, double fx) {
  m.load_cases.front().loads.emplace_back(brq_model::load::NodalForce{2, {fx, 0, 0, 0, 0, 0}});
}

// Steel fibres of 1,000 mm² at (±0.1, ±0.1); the +y pair at `hot_c`, the −y pair at `cold_c`.
inline std::vector<newton::RebarFiber> four_bars(const SteelFireMaterial& steel, double hot_c, double cold_c) {
  return {{0.1, -0.1, 1e-3, steel, hot_c},
          {0.1, 0.1, 1e-3, steel, hot_c},
          {-0.1, -0.1, 1e-3, steel, cold_c},
          {-0.1, 0.1, 1e-3, steel, cold_c}};
}

}  // namespace brq_fire::testing
