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
    add_section(SectionConstant{Props{.sx = kArea, .ix = kIx, .iy = kIy, .iz = kIz}});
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
  // A spring of stiffness k on one component of `node`, in the global frame.
  Support& spring(Id node, std::size_t component, double k) {
    OptF6 stiffness{};
    stiffness[component] = k;
    add_support(Support{node, Flags6{}, SupportElasticDiag{stiffness}, std::nullopt});
    return model.supports.back();
  }
  LoadCase& load_case(std::vector<Load> loads = {}) {
    LoadCase& added = add_load_case();
    added.loads = std::move(loads);
    return added;
  }
};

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

// Nodes at x = 0, L/n, ..., L on the X axis, one bar per element; pinned at the first node, on a
// roller at the last.
inline Builder simple_beam(int n, double length) {
  Builder b;
  for (int i = 0; i <= n; ++i) b.node(length * i / n);
  for (int i = 1; i <= n; ++i) b.bar(i, i + 1);
  b.support(1, kPinned);
  b.support(n + 1, kRoller);
  return b;
}

// A grillage of girders and cross-beams with several cases of every bar-load kind.
inline Model grillage() {
  Builder b;
  constexpr int girders = 4, stations = 13;
  std::vector<std::vector<Id>> n(girders);
  for (int g = 0; g < girders; ++g)
    for (int s = 0; s < stations; ++s) n[g].push_back(b.node(2.5 * s, 3.0 * g));
  for (int g = 0; g < girders; ++g)
    for (int s = 0; s + 1 < stations; ++s) b.bar(n[g][s], n[g][s + 1]);
  for (int s = 0; s < stations; s += 2)
    for (int g = 0; g + 1 < girders; ++g) b.bar(n[g][s], n[g + 1][s]);
  for (int g = 0; g < girders; ++g)
    for (int s : {0, 6, 12}) b.support(n[g][s], s == 0 ? kFixed : kRoller);
  const Id bars = static_cast<Id>(b.model.bars.size());
  for (int c = 0; c < 12; ++c) {
    std::vector<Load> loads;
    for (Id bar = 1 + c; bar <= bars; bar += 5) loads.push_back(uniform(bar, -1.0 - c));
    loads.push_back(point(1 + (3 * c) % bars, 0.1 * (c % 9), -20.0));
    loads.push_back(load::BarLinear{2 + c, LoadFrame::Global, F3{0, 0, -2}, F3{0, 1, -5}, 0.25, 0.8});
    loads.push_back(nodal(n[c % girders][3 + c % 7], c % 6, 4.0 + c));
    b.load_case(std::move(loads));
  }
  return b.model;
}

// Three longitudinal girders (rows at y = 0, 2, 4) over x = 0..6, tied by cross beams at every
// column; each girder pinned at x = 0 and on a roller at x = 6. Node id = 1 + row·7 + column;
// `flat` lists the grid row after row.
struct Deck {
  Builder b;
  std::vector<std::vector<std::uint64_t>> grid;
  std::vector<std::uint64_t> flat;
  Deck() {
    for (int row = 0; row < 3; ++row) {
      grid.emplace_back();
      for (int col = 0; col <= 6; ++col)
        grid.back().push_back(static_cast<std::uint64_t>(b.node(col, 2.0 * row)));
    }
    for (const auto& row : grid)
      for (std::size_t c = 0; c + 1 < row.size(); ++c) b.bar(static_cast<Id>(row[c]), static_cast<Id>(row[c + 1]));
    for (std::size_t r = 0; r + 1 < grid.size(); ++r)
      for (std::size_t c = 0; c < grid[r].size(); ++c)
        b.bar(static_cast<Id>(grid[r][c]), static_cast<Id>(grid[r + 1][c]));
    for (const auto& row : grid) {
      b.support(static_cast<Id>(row.front()), kPinned);
      b.support(static_cast<Id>(row.back()), kRoller);
      flat.insert(flat.end(), row.begin(), row.end());
    }
  }
};

}  // namespace frame_fixtures
