// Beams and frames with closed-form natural modes for the modal tests.
#pragma once

#include <cmath>
#include <optional>
#include <vector>

#include "brq_model/model.hpp"
#include "frame_fixtures.hpp"

namespace modal_fixtures {

using namespace brq_model;

using frame_fixtures::kFixed;
inline constexpr Flags6 kPinnedPlane{true, true, false, false, false, false};  // dx, dy

struct BeamProps {
  double e = 1.0e6;
  double rho = 1.0;  // absent when 0
  double area = 1.0;
  double iz = 1.0e-6;  // EI = 1, r/L = 0.001 with the defaults
};

// A builder whose material and section carry the given properties.
inline frame_fixtures::Builder with_material(AnalysisOption option, const BeamProps& p) {
  frame_fixtures::Builder b;
  b.model.option = option;
  b.model.materials[0] = Material{1, std::nullopt, p.e, 0.3, p.rho > 0.0 ? OptF(p.rho) : std::nullopt, 9.81,
                                  std::nullopt};
  Props s;
  s.sx = p.area;
  s.iy = p.iz;
  s.iz = p.iz;
  s.ix = 2.0 * p.iz;
  b.model.sections[0].kind = SectionConstant{s};
  return b;
}

// Plane beam along X from 0 to 1 in `elements` equal bars; nodes 1 .. elements + 1.
inline frame_fixtures::Builder plane_beam(int elements, const BeamProps& p) {
  frame_fixtures::Builder b = with_material(AnalysisOption::Plane, p);
  for (int i = 0; i <= elements; ++i) b.node(static_cast<double>(i) / elements);
  for (int i = 0; i < elements; ++i) b.bar(i + 1, i + 2);
  return b;
}

inline Model cantilever(int elements, const BeamProps& p = {}) {
  frame_fixtures::Builder b = plane_beam(elements, p);
  b.support(1, kFixed);
  return b.model;
}

inline Model simply_supported(int elements, const BeamProps& p = {}) {
  frame_fixtures::Builder b = plane_beam(elements, p);
  b.support(1, kPinnedPlane);
  b.support(static_cast<Id>(elements) + 1, Flags6{false, true, false, false, false, false});
  return b.model;
}

// Eight arms of 5 m at 45° in the XY plane from a free centre node, pinned at their far ends;
// 0.125 m square steel section (E = 2e11 Pa, ρ = 8000 kg/m³), 4 elements per arm.
inline Model star_frame() {
  const double a = 0.125;
  frame_fixtures::Builder b = with_material(AnalysisOption::Plane, BeamProps{2.0e11, 8000.0, a * a, a * a * a * a / 12.0});
  const Id centre = b.node(0.0, 0.0);
  for (int arm = 0; arm < 8; ++arm) {
    const double angle = arm * std::atan(1.0);
    Id previous = centre;
    for (int k = 1; k <= 4; ++k) {
      const double r = 5.0 * k / 4.0;
      const Id next = b.node(r * std::cos(angle), r * std::sin(angle));
      b.bar(previous, next);
      previous = next;
    }
    b.support(previous, kPinnedPlane);
  }
  return b.model;
}

// Two masses on a massless axial chain: support – k – m1 – k – m2, only dx free (k = EA/L = 1).
inline Model axial_chain() {
  frame_fixtures::Builder b = with_material(AnalysisOption::Spatiale, BeamProps{1.0, 0.0, 1.0, 1.0});
  for (int i = 0; i < 3; ++i) b.node(i);
  b.bar(1, 2);
  b.bar(2, 3);
  b.support(1, kFixed);
  const Flags6 only_dx{false, true, true, true, true, true};
  b.support(2, only_dx);
  b.support(3, only_dx);
  return b.model;
}

// The two-bar cantilever with a cable element: every dense analysis refuses it first.
inline Model with_cable() {
  Model m = cantilever(2);
  m.cable_elements.push_back(CableElement{1, 1, 3, 1.0, 1.0, 0.0});
  return m;
}

// A spatial chain of `nodes` nodes clamped at the first one: 6·(nodes − 1) free DOFs.
inline Model long_chain(int nodes) {
  frame_fixtures::Builder b = with_material(AnalysisOption::Spatiale, BeamProps{});
  for (int i = 0; i < nodes; ++i) b.node(i);
  for (int i = 1; i < nodes; ++i) b.bar(i, i + 1);
  b.support(1, kFixed);
  return b.model;
}

}  // namespace modal_fixtures
