// Small frame models for the static pipeline tests: the model builder with unit-free properties.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "brq_model/builder.hpp"

namespace frame_fixtures {

using namespace brq_model;

constexpr double kE = 1.0e7;
constexpr double kNu = 0.25;
constexpr double kArea = 0.1;
constexpr double kIy = 2.0e-3;  // bending in the vertical x-z plane of a horizontal bar
constexpr double kIz = 3.0e-3;
constexpr double kIx = 1.5e-3;

inline constexpr Flags6 kFixed{true, true, true, true, true, true};
inline constexpr Flags6 kPinned{true, true, true, true, false, false};  // also holds torsion
inline constexpr Flags6 kRoller{false, true, true, false, false, false};

// The engine's builder with one material and one section (id 1 each) already added.
struct Builder : ModelBuilder {
  Builder() {
    Material material;
    material.e = kE;
    material.nu = kNu;
    add_material(material);
    Props p;
    p.sx = kArea;
    p.iy = kIy;
    p.iz = kIz;
    p.ix = kIx;
    add_section(SectionConstant{p});
  }

  Id node(double x, double y = 0.0, double z = 0.0) { return add_node(x, y, z); }
  // The references are valid until the next record of their kind is added.
  Bar& bar(Id n1, Id n2) {
    Bar b;
    b.n1 = n1;
    b.n2 = n2;
    b.section = 1;
    b.material = 1;
    add_bar(b);
    return model.bars.back();
  }
  Support& support(Id node, Flags6 blocked) {
    add_support(Support{node, blocked, SupportRigid{}, std::nullopt});
    return model.supports.back();
  }
  LoadCase& load_case(std::vector<Load> loads = {}) {
    LoadCase& added = add_load_case();
    added.loads = std::move(loads);
    return added;
  }
};

// Nodes at x = 0, L, ..., spans·L on the X axis, one bar per span; pinned at the first node,
// on rollers at every other node.
inline Builder continuous_beam(int spans, double length) {
  Builder b;
  std::vector<Id> nodes;
  for (int i = 0; i <= spans; ++i) nodes.push_back(b.node(i * length));
  for (int i = 0; i < spans; ++i) b.bar(nodes[i], nodes[i + 1]);
  b.support(nodes.front(), kPinned);
  for (int i = 1; i <= spans; ++i) b.support(nodes[i], kRoller);
  return b;
}

inline Load uniform(Id bar, double qz) {
  return load::BarUniform{bar, LoadFrame::Global, F3{0.0, 0.0, qz}};
}
inline Load point(Id bar, double at, double pz) {
  return load::BarConcentrated{bar, LoadFrame::Global, at, F3{0.0, 0.0, pz}};
}
inline Load nodal(Id node, std::size_t component, double value) {
  F6 v{};
  v[component] = value;
  return load::NodalForce{node, v};
}

}  // namespace frame_fixtures
