// Beams and frames with closed-form natural modes for the modal tests.
#pragma once

#include <cmath>
#include <optional>
#include <vector>

#include "brq_model/model.hpp"

namespace modal_fixtures {

using namespace brq_model;

inline constexpr Flags6 kFixed{true, true, true, true, true, true};
inline constexpr Flags6 kPinnedPlane{true, true, false, false, false, false};  // dx, dy

struct BeamProps {
  double e = 1.0e6;
  double rho = 1.0;  // absent when 0
  double area = 1.0;
  double iz = 1.0e-6;  // EI = 1, r/L = 0.001 with the defaults
};

// A model with one material and one constant section.
inline Model with_material(AnalysisOption option, const BeamProps& p) {
  Model m;
  m.option = option;
  m.materials.push_back(Material{1, std::nullopt, p.e, 0.3, p.rho > 0.0 ? OptF(p.rho) : std::nullopt, 9.81,
                                 std::nullopt});
  Props s;
  s.sx = p.area;
  s.iy = p.iz;
  s.iz = p.iz;
  s.ix = 2.0 * p.iz;
  m.sections.push_back(Section{1, std::nullopt, SectionConstant{s}});
  return m;
}

inline Id add_node(Model& m, double x, double y = 0.0, double z = 0.0) {
  const Id id = static_cast<Id>(m.nodes.size()) + 1;
  m.nodes.push_back(Node{id, Vec3{x, y, z}});
  return id;
}

inline void add_bar(Model& m, Id n1, Id n2) {
  Bar b;
  b.id = static_cast<Id>(m.bars.size()) + 1;
  b.n1 = n1;
  b.n2 = n2;
  b.section = 1;
  b.material = 1;
  m.bars.push_back(b);
}

inline void add_support(Model& m, Id node, Flags6 blocked, std::optional<double> rot_alpha = std::nullopt) {
  m.supports.push_back(Support{node, blocked, SupportRigid{}, rot_alpha});
}

// Plane beam along X from 0 to `length` in `elements` equal bars; nodes 1 .. elements + 1.
inline Model plane_beam(int elements, double length = 1.0, const BeamProps& p = {}) {
  Model m = with_material(AnalysisOption::Plane, p);
  for (int i = 0; i <= elements; ++i) add_node(m, length * i / elements);
  for (int i = 0; i < elements; ++i) add_bar(m, i + 1, i + 2);
  return m;
}

inline Model cantilever(int elements, const BeamProps& p = {}) {
  Model m = plane_beam(elements, 1.0, p);
  add_support(m, 1, kFixed);
  return m;
}

inline Model simply_supported(int elements, const BeamProps& p = {}) {
  Model m = plane_beam(elements, 1.0, p);
  add_support(m, 1, kPinnedPlane);
  add_support(m, static_cast<Id>(elements) + 1, Flags6{false, true, false, false, false, false});
  return m;
}

// Eight arms of 5 m at 45° in the XY plane from a free centre node, pinned at their far ends;
// 0.125 m square steel section (E = 2e11 Pa, ρ = 8000 kg/m³), 4 elements per arm.
inline Model star_frame() {
  const double a = 0.125;
  Model m = with_material(AnalysisOption::Plane, BeamProps{2.0e11, 8000.0, a * a, a * a * a * a / 12.0});
  const Id centre = add_node(m, 0.0, 0.0);
  for (int arm = 0; arm < 8; ++arm) {
    const double angle = arm * std::atan(1.0);
    Id previous = centre;
    for (int k = 1; k <= 4; ++k) {
      const double r = 5.0 * k / 4.0;
      const Id next = add_node(m, r * std::cos(angle), r * std::sin(angle));
      add_bar(m, previous, next);
      previous = next;
    }
    add_support(m, previous, kPinnedPlane);
  }
  return m;
}

// Two masses on a massless axial chain: support – k – m1 – k – m2, only dx free (k = EA/L = 1).
inline Model axial_chain() {
  Model m = with_material(AnalysisOption::Spatiale, BeamProps{1.0, 0.0, 1.0, 1.0});
  for (int i = 0; i < 3; ++i) add_node(m, i);
  add_bar(m, 1, 2);
  add_bar(m, 2, 3);
  add_support(m, 1, kFixed);
  const Flags6 only_dx{false, true, true, true, true, true};
  add_support(m, 2, only_dx);
  add_support(m, 3, only_dx);
  return m;
}

}  // namespace modal_fixtures
