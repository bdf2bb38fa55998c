// Frame models for the material-nonlinear solve tests: a cantilever of one bar along X and a
// portal, with the model section matching an elastic fibre rectangle.
#pragma once

#include <vector>

#include "brq_fiber/matnl/material_nl.hpp"
#include "brq_model/builder.hpp"
#include "section_fixtures.hpp"

namespace brq_fiber::testing {

using brq_model::Id;

inline constexpr double kSteelE = 2.0e11;
inline constexpr double kSteelNu = 0.3;
inline constexpr brq_model::Flags6 kClamped{true, true, true, true, true, true};

struct RectSection {
  double b = 0.2, h = 0.4;  // along local y, local z
  int ny = 4, nz = 10;
  std::vector<Fiber> fibers() const { return rectangle(b, h, ny, nz); }
  brq_model::Props props(bool shear) const {
    double a = 0.0, iy = 0.0, iz = 0.0;
    for (const Fiber& f : fibers()) {
      a += f.area;
      iy += f.z * f.z * f.area;
      iz += f.y * f.y * f.area;
    }
    brq_model::Props p{.sx = a, .ix = 0.229 * b * b * b * h, .iy = iy, .iz = iz};
    if (shear) p.sy = p.sz = 5.0 / 6.0 * a;
    return p;
  }
};

// Material 1 and section 1 of `rect`; nodes, bars, supports and loads are added by the caller.
inline brq_model::ModelBuilder frame_builder(const RectSection& rect, bool shear) {
  brq_model::ModelBuilder b;
  brq_model::Material material;
  material.e = kSteelE;
  material.nu = kSteelNu;
  b.add_material(material);
  b.add_section(brq_model::SectionConstant{rect.props(shear)});
  return b;
}

inline Id add_bar(brq_model::ModelBuilder& b, Id n1, Id n2) {
  brq_model::Bar bar;
  bar.n1 = n1;
  bar.n2 = n2;
  bar.section = 1;
  bar.material = 1;
  return b.add_bar(bar);
}

inline brq_model::Load nodal(Id node, std::size_t component, double value) {
  brq_model::F6 v{};
  v[component] = value;
  return brq_model::load::NodalForce{node, v};
}

// Node 1 clamped at the origin, node 2 at (length, 0, 0), bar 1 between them, and the tip force
// `p` along global Z in one load case.
inline brq_model::ModelBuilder cantilever(const RectSection& rect, double length, double p, bool shear) {
  brq_model::ModelBuilder b = frame_builder(rect, shear);
  b.add_node(0.0, 0.0, 0.0);
  b.add_node(length, 0.0, 0.0);
  add_bar(b, 1, 2);
  b.add_support({1, kClamped, brq_model::SupportRigid{}, std::nullopt});
  b.add_load_case().loads = {nodal(2, 2, p)};
  return b;
}

inline matnl::FiberBarSpec fiber_spec(Id bar, std::vector<Fiber> fibers, ambient::AmbientLaw law,
                                      StationRule rule = GaussLobatto{5}) {
  return {bar, std::move(fibers), {law}, rule};
}

}  // namespace brq_fiber::testing
