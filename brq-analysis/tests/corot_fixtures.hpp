// Frames with EI = L = 1 for the geometrically nonlinear analyses.
#pragma once

#include "error_text.hpp"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "brq_analysis/corot/corot_element.hpp"
#include "brq_assembly/bar_kinematics.hpp"
#include "brq_assembly/node_rotations.hpp"
#include "brq_model/validate.hpp"
#include "frame_fixtures.hpp"

namespace corot_fixtures {

using namespace brq_model;
using frame_fixtures::Builder;

// E = 1, Iy = Iz = Ix = 1, area = ea (EA = ea), G = 0.4.
inline Builder unit_builder(AnalysisOption option, double ea = 1e4) {
  Builder b;
  b.model.option = option;
  b.model.materials[0].e = 1.0;
  b.model.materials[0].nu = 0.25;
  Props p;
  p.sx = ea;
  p.iy = 1.0;
  p.iz = 1.0;
  p.ix = 1.0;
  b.model.sections[0].kind = SectionConstant{p};
  return b;
}

// n bars from (0, 0, 0) to `tip` (total), clamped at the first node; returns the tip node id.
inline Id cantilever(Builder& b, int n, Vec3 tip = {1.0, 0.0, 0.0}) {
  Id prev = b.node(0.0, 0.0, 0.0);
  b.support(prev, frame_fixtures::kFixed);
  for (int i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / n;
    const Id next = b.node(t * tip.x, t * tip.y, t * tip.z);
    b.bar(prev, next);
    prev = next;
  }
  return prev;
}

struct LoadedCantilever {
  Builder b;
  Id tip = 0;
};

// A plane cantilever of n bars along X (EI = L = 1, EA = ea) under a tip load p along Y.
inline LoadedCantilever tip_loaded_cantilever(double ea, int n, double p) {
  LoadedCantilever c{unit_builder(AnalysisOption::Plane, ea)};
  c.tip = cantilever(c.b, n);
  c.b.load_case({frame_fixtures::nodal(c.tip, 1, p)});
  return c;
}

// A parabolic arch of n bars (span 2, rise 0.1) pinned at both springings, under a unit downward
// crown load; returns the crown node id.
inline Id shallow_arch(Builder& b, int n) {
  std::vector<Id> ids;
  for (int i = 0; i <= n; ++i) {
    const double x = -1.0 + 2.0 * i / n;
    ids.push_back(b.node(x, 0.1 * (1.0 - x * x)));
  }
  for (int i = 0; i < n; ++i) b.bar(ids[i], ids[i + 1]);
  b.support(ids.front(), {true, true, true, true, true, false});
  b.support(ids.back(), {true, true, true, true, true, false});
  b.load_case({frame_fixtures::nodal(ids[n / 2], 1, -1.0)});
  return ids[n / 2];
}

// Two bars through (0, 0, 0), (6, 0, 0.3) and (12, 0, 0), E = 1e11, clamped at the first node,
// under a tip load of 18 down: a stiff spatial frame far from any instability.
inline Builder kinked_cantilever() {
  Builder b;
  b.model.materials[0].e = 1e11;
  b.model.sections[0].kind = SectionConstant{Props{.sx = 0.36, .ix = 0.03, .iy = 0.04, .iz = 0.02}};
  const Id a = b.node(0.0, 0.0, 0.0), m = b.node(6.0, 0.0, 0.3), t = b.node(12.0, 0.0, 0.0);
  b.support(a, frame_fixtures::kFixed);
  b.bar(a, m);
  b.bar(m, t);
  b.load_case({frame_fixtures::nodal(t, 2, -18.0)});
  return b;
}

// A spatial cantilever of 8 bars along X (L = 1, EI = GJ = 1) under the tip force (0, 0, −s) and
// the tip moment (s, 0, 0): bending and twist together turn the tip about all three axes.
inline LoadedCantilever twisted_cantilever(double s) {
  LoadedCantilever c{unit_builder(AnalysisOption::Spatiale)};
  std::get<SectionConstant>(c.b.model.sections[0].kind).props.ix = 2.5;  // G = 0.4
  c.tip = cantilever(c.b, 8);
  c.b.load_case({load::NodalForce{c.tip, {0.0, 0.0, -s, s, 0.0, 0.0}}});
  return c;
}

// The element of bar position `bar` of a valid model.
inline brq_analysis::corot::CorotElement element_of(const Model& model, std::size_t bar = 0) {
  const Index index = validate(model);
  const auto rotations = brq_assembly::node_rotations(model, index);
  const auto kin = brq_assembly::bar_kinematics(model, index, rotations);
  return brq_analysis::corot::CorotElement::build(model, kin.at(bar));
}

using test_support::error_text;

}  // namespace corot_fixtures
