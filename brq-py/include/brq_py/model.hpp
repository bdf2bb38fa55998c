// The `Model` class: one structural model record built incrementally from Python.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "brq_fiber/matnl/fiber_bar_spec.hpp"
#include "brq_model/model.hpp"
#include "brq_py/classes.hpp"

namespace brasquel {

// Next ids, one sequence per kind; each advances only when a record is appended.
struct IdCounters {
  brq_model::Id node = 1;
  brq_model::Id section = 1;  // shared by every section kind
  brq_model::Id material = 1;
  brq_model::Id bar = 1;
  brq_model::Id cable_element = 1;
  brq_model::Id load_case = 1;  // shared with the wind load cases
};

// A nonlinear Winkler spring on an elastic-support component: its reaction is clamped to
// [f_lo, f_hi]; the stiffness is that of the node's elastic support.
struct SoilSpring {
  brq_model::Id node = 0;
  std::uint8_t dof = 0;  // 0..5 = dx..rz
  double f_lo = 0.0;
  double f_hi = 0.0;
};

// The local axis of a bar's Winkler bed that yields.
enum class SoilAxis : std::uint8_t { Fx = 0, Fy = 1, Fz = 2, Mx = 3 };

// A pseudo-plastic cap on the mean soil pressure of one bar.
struct BarSoilCap {
  brq_model::Id bar = 0;
  double p_lim = 0.0;  // force per unit length
  SoilAxis axis = SoilAxis::Fz;
  bool pos = true;  // admit the reaction when the mean pressure is positive
  bool neg = true;  // ... and when it is negative
};

struct PyModel {
  brq_model::Model model;
  // Read only by the nonlinear solves; never part of the model record. Append-only, call order.
  std::vector<SoilSpring> soil_springs;
  std::vector<BarSoilCap> soil_caps;
  std::vector<brq_fiber::matnl::FiberBarSpec> fiber_bars;
  IdCounters next;
};

using ModelBox = Box<PyModel>;

ClassDef& model_class();

// Refuses a support angle that contradicts the angle of an earlier support of the same node
// (a node has a single support frame); absent angles count as 0 and never conflict.
// Throws std::runtime_error "node {}: conflicting support rot_alpha ({} vs {}); ...".
void reject_conflicting_rot_alpha(const std::vector<brq_model::Support>& supports,
                                  brq_model::Id node, std::optional<double> rot_alpha);

}  // namespace brasquel
