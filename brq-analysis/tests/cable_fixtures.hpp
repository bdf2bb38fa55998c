// Small cable models: a level span between blocked anchors and a weightless V of two cables.
#pragma once

#include <cmath>
#include <functional>

#include "frame_fixtures.hpp"

namespace cable_fixtures {

using namespace frame_fixtures;

inline constexpr Flags6 kRotationsHeld{false, false, false, true, true, true};
inline constexpr Flags6 kAxialOnly{false, true, true, true, true, true};

inline Id cable(Builder& b, Id n1, Id n2, double l0, double ea, double w) {
  CableElement c;
  c.n1 = n1;
  c.n2 = n2;
  c.l0 = l0;
  c.ea = ea;
  c.w = w;
  return b.add_cable_element(c);
}

// Anchors 1 (0,0,0) and 2 (100,0,0) blocked, a 102-long cable of weight 1 and EA 1e6 between
// them, and a bar 3–4 away from it whose axial DOF at node 4 is the model's one free DOF.
inline Builder level_span() {
  Builder b;
  b.node(0.0);
  b.node(100.0);
  b.node(0.0, 20.0);
  b.node(10.0, 20.0);
  b.support(1, kFixed);
  b.support(2, kFixed);
  b.support(3, kFixed);
  b.support(4, kAxialOnly);
  b.bar(3, 4);
  cable(b, 1, 2, 102.0, 1e6, 1.0);
  b.load_case();
  return b;
}

// Anchors at (−5,0,0) and (5,0,0), middle node 3 at the origin with its rotations held, two
// weightless cables L0 = 4.9, EA = 1e4, and a downward force p at the middle node.
inline Builder weightless_v(double p) {
  Builder b;
  b.node(-5.0);
  b.node(5.0);
  b.node(0.0);
  b.support(1, kFixed);
  b.support(2, kFixed);
  b.support(3, kRotationsHeld);
  cable(b, 1, 3, 4.9, 1e4, 0.0);
  cable(b, 3, 2, 4.9, 1e4, 0.0);
  b.load_case({nodal(3, 2, -p)});
  return b;
}

// A 10 m cantilever 1–2 along X whose tip hangs from a stay to the fixed node 3, 10 m above the
// root; the stay is `shortening` (relative) shorter than its chord. One empty load case.
inline Builder stayed_cantilever(double ea, double w, double shortening) {
  Builder b;
  b.node(0.0);
  b.node(10.0);
  b.node(0.0, 0.0, 10.0);
  b.support(1, kFixed);
  b.support(3, kFixed);
  b.bar(1, 2);
  cable(b, 3, 2, std::sqrt(200.0) * (1.0 - shortening), ea, w);
  b.load_case();
  return b;
}

// Bars of section 1 and material 1 between the consecutive nodes first, first + 1, ..., last.
inline void chain_bars(ModelBuilder& b, Id first, Id last) {
  for (Id n = first; n < last; ++n) {
    Bar bar;
    bar.n1 = n;
    bar.n2 = n + 1;
    bar.section = 1;
    bar.material = 1;
    b.add_bar(bar);
  }
}

// A deck of `hangers` + 1 bays of 5 m along X (E 3e7, A 0.5), pinned at node 1 and on a roller
// at its last node; deck node i + 1 (i = 1..hangers) hangs from cable i, 0.1 % shorter than its
// chord, to a fixed top at (5i − 4, 0, 20); EA 2e5, w 0.1. One case of self weight; the deck
// material has no density, so the hangers' own weight is the load.
inline ModelBuilder hung_deck(int hangers) {
  ModelBuilder b;
  Material concrete;
  concrete.e = 3e7;
  b.add_material(concrete);
  b.add_section(SectionConstant{Props{.sx = 0.5, .ix = 0.02, .iy = 0.05, .iz = 0.3}});
  for (int i = 0; i <= hangers + 1; ++i) b.add_node(5.0 * i, 0.0, 0.0);
  chain_bars(b, 1, hangers + 2);
  b.add_support(Support{1, kPinned, SupportRigid{}, std::nullopt});
  b.add_support(Support{hangers + 2, kRoller, SupportRigid{}, std::nullopt});
  for (int i = 1; i <= hangers; ++i) {
    const Id top = b.add_node(5.0 * i - 4.0, 0.0, 20.0);
    b.add_support(Support{top, kFixed, SupportRigid{}, std::nullopt});
    b.add_cable_element(CableElement{0, top, i + 1, std::sqrt(416.0) * 0.999, 2e5, 0.1});
  }
  b.add_load_case().loads.push_back(load::SelfWeight{});
  return b;
}

// The sag v of the weightless V: 2·T·v/l = p with T = EA·(l − L0)/L0, l = √(25 + v²).
inline double weightless_v_sag(double p) {
  auto g = [p](double v) {
    const double l = std::sqrt(25.0 + v * v);
    return 2.0 * 1e4 * (l - 4.9) / 4.9 * v / l - p;
  };
  double lo = 0.0, hi = 5.0;
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    (g(mid) > 0.0 ? hi : lo) = mid;
  }
  return 0.5 * (lo + hi);
}

}  // namespace cable_fixtures
