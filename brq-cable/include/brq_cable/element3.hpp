// The planar catenary placed in 3-D between two global points, with the nodal tangent stiffness.
#pragma once

#include "brq_cable/kernel.hpp"
#include "brq_model/model.hpp"

#include <array>

namespace brq_cable::element3 {

using Matrix3 = std::array<std::array<double, 3>, 3>;
using Matrix6 = std::array<std::array<double, 6>, 6>;

struct CableElementForces {
  std::array<double, 3> f1{};   // global force of the cable on anchor 1
  std::array<double, 3> f2{};   // global force of the cable on anchor 2
  std::array<double, 3> e_h{};  // horizontal unit chord vector (third component 0)
  std::array<double, 3> n_h{};  // horizontal normal (-ey, ex, 0)
  double dxh = 0.0;             // horizontal chord length
  kernel::CableEndForces plane;

  // Tangent stiffness of anchor 2 relative to anchor 1: in-plane catenary stiffness plus the
  // out-of-plane pendulum stiffness H/dxh.
  Matrix3 k_node() const;
  // [[K, -K], [-K, K]] over (anchor 1, anchor 2) translations.
  Matrix6 k_pair() const;
};

// Throws CableError.
CableElementForces solve_cable_element(const brq_model::Vec3& p1, const brq_model::Vec3& p2,
                                       const CatenaryOptions& opts, double l0, double ea,
                                       double w);

}  // namespace brq_cable::element3
