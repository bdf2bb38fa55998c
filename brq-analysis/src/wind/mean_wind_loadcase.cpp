// Mean-wind load case: drag and lift of the wind component normal to each bar, and its torque.
#include "brq_analysis/wind/mean_wind_loadcase.hpp"

#include <cmath>
#include <unordered_map>

#include "brq_analysis/wind/wind_error.hpp"
#include "brq_elements/frame.hpp"
#include "brq_model/interrupt.hpp"

namespace brq_analysis::wind {

namespace {

using brq_model::F6;
using brq_model::Id;

// Six components with zero force and moment m along the axis; with the unit bar axis, m is the
// moment's magnitude.
F6 moment(double m, const Vec3& axis) { return {0.0, 0.0, 0.0, m * axis[0], m * axis[1], m * axis[2]}; }

}  // namespace

// Each bar, in model order, gets its end nodes, bar frame and aero section. It then emits one
// global linear line load for drag and lift, plus a pair of nodal torque moments. A missing node,
// a zero-length bar, a missing section or an end height outside the profile throws, so no partial
// load case is returned.
brq_model::LoadCase mean_wind_loadcase(const brq_model::ModelStructure& model, const WindField& field) {
  WindField::validate(field);
  const Vec3& dir = field.direction;
  const double norm = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
  // NaN entries make norm NaN, which this rejects; a norm below 1e-12 would blow the unit
  // direction up on division.
  if (!std::isfinite(norm) || norm < 1e-12) throw WindError::degenerate_direction(norm);
  const Vec3 d{dir[0] / norm, dir[1] / norm, dir[2] / norm};

  // A bar costs about a microsecond: Ctrl-C is looked for once every 1024 nodes indexed or bars
  // loaded.
  brq_model::InterruptPoll poll;
  std::unordered_map<Id, const brq_model::Node*> nodes;
  for (const brq_model::Node& n : model.nodes) {
    poll.tick();
    nodes[n.id] = &n;  // a later duplicate wins
  }

  brq_model::LoadCase out;
  out.id = field.case_id;
  out.name = field.case_name;
  for (const brq_model::Bar& bar : model.bars) {
    poll.tick();
    const auto n1 = nodes.find(bar.n1);
    if (n1 == nodes.end()) throw WindError::missing_node(bar.id, bar.n1);
    const auto n2 = nodes.find(bar.n2);
    if (n2 == nodes.end()) throw WindError::missing_node(bar.id, bar.n2);
    const brq_model::Node& a = *n1->second;
    const brq_model::Node& b = *n2->second;
    brq_elements::BarFrame frame;
    try {
      frame = brq_elements::bar_frame(a.pos, b.pos, bar);
    } catch (const brq_elements::ElemError&) {
      // The frame fails only for the bar's geometry here, so the element error is reported as this
      // bar's zero length.
      throw WindError::zero_length_bar(bar.id);
    }
    const AeroSection* section = WindField::aero_for(field, bar.id);
    if (section == nullptr) throw WindError::missing_aero_section(bar.id);
    const std::optional<WindFrame> wf = wind_frame(frame.x, frame.y, frame.z, d);
    if (!wf) continue;  // wind along the bar
    const auto coeffs = AeroSection::coeffs_at(*section, wf->alpha);
    const double cd = coeffs[0], cl = coeffs[1], cm = coeffs[2];
    const double width = section->b_ref;
    const auto pressure = [&](const brq_model::Node& node) {
      // Pressure is taken at each end node's own height, so drag and lift vary linearly from q1 at
      // a to q2 at b.
      const std::optional<double> q = WindField::velocity_pressure(field, node.pos.z);
      if (!q) throw WindError::height_out_of_profile(node.id, node.pos.z, WindProfile::lowest_height(field.profile));
      return *q;
    };
    const double q1 = pressure(a);
    const double q2 = pressure(b);
    // R²·q is the velocity pressure of the wind component normal to the bar.
    const double r2 = wf->yaw_factor * wf->yaw_factor;
    const auto line_load = [&](double q) {
      const double drag = r2 * q * width * cd, lift = r2 * q * width * cl;
      brq_model::F3 w{};
      for (int i = 0; i < 3; ++i) w[i] = drag * wf->drag_dir[i] + lift * wf->lift_dir[i];
      return w;
    };
    const brq_model::F3 w1 = line_load(q1), w2 = line_load(q2);
    // Zero drag and lift coefficients at this angle leave w1 and w2 all zero, and no empty line
    // load is stored.
    const bool loaded = [&] {
      for (int i = 0; i < 3; ++i)
        if (w1[i] != 0.0 || w2[i] != 0.0) return true;
      return false;
    }();
    if (loaded) out.loads.push_back(brq_model::load::BarLinear{bar.id, brq_model::LoadFrame::Global, w1, w2, 0.0, 1.0});
    // Torque per length is r2·q·b²·cm at each end, so cm = 0 skips the nodal moments entirely.
    const double m1 = r2 * q1 * width * width * cm, m2 = r2 * q2 * width * width * cm;
    if (m1 != 0.0 || m2 != 0.0) {
      // Consistent nodal moments of a linearly varying distributed torque.
      const double length = frame.length;
      // For m1 = m2 = m each end takes L·m/2; for m1 = m, m2 = 0 the ends take L·m/3 and L·m/6,
      // together L·(m1 + m2)/2, the total torque.
      out.loads.push_back(brq_model::load::NodalForce{a.id, moment(length * (m1 / 3.0 + m2 / 6.0), frame.x)});
      out.loads.push_back(brq_model::load::NodalForce{b.id, moment(length * (m1 / 6.0 + m2 / 3.0), frame.x)});
    }
  }
  return out;
}

}  // namespace brq_analysis::wind
