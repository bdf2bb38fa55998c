#include "nonlinear/free_rigid_motions.hpp"

#include <Eigen/Dense>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <variant>

#include "brq_assembly/bar_kinematics.hpp"
#include "nonlinear/released_joints.hpp"

namespace brq_analysis::nonlinear {
namespace {

// Singular values of a part's constraints below this share of the largest one leave a motion free.
constexpr double kFreeMotionTol = 1e-9;

std::size_t part_root(std::vector<std::size_t>& parent, std::size_t i) {
  while (parent[i] != i) {
    parent[i] = parent[parent[i]];
    i = parent[i];
  }
  return i;
}

// Per full index (6·p + c, support-frame components): whether a motion must leave it at rest.
std::vector<bool> held_components(const brq_model::Model& model, const StaticPipeline& pipe,
                                  std::span<const SupportComponent> taken_away) {
  std::vector<std::uint8_t> taken(model.supports.size(), 0);
  for (const auto& [support, component] : taken_away) taken[support] |= static_cast<std::uint8_t>(1u << component);
  std::vector<bool> held(pipe.dofs.n_full(), false);
  for (std::size_t full = 0; full < held.size(); ++full) held[full] = !pipe.dofs.is_free(full);
  for (std::size_t k = 0; k < model.supports.size(); ++k) {
    const brq_model::Support& support = model.supports[k];
    const auto node = pipe.index.nodes.find(support.node);
    if (node == pipe.index.nodes.end()) continue;
    const std::size_t base = 6 * node->second;
    if (const auto* diag = std::get_if<brq_model::SupportElasticDiag>(&support.kind)) {
      for (std::size_t c = 0; c < 6; ++c)
        if (diag->stiffness[c] && *diag->stiffness[c] != 0.0 && !(taken[k] & (1u << c))) held[base + c] = true;
    } else if (const auto* full = std::get_if<brq_model::SupportElasticFull>(&support.kind)) {
      // Column-packed lower triangle: every component that a non-zero entry reaches.
      std::size_t at = 0;
      for (std::size_t j = 0; j < 6; ++j)
        for (std::size_t i = j; i < 6; ++i, ++at)
          if (full->packed[at] != 0.0) held[base + i] = held[base + j] = true;
    }
  }
  // A bar bed resists most motions of its nodes: holding them all leaves fewer motions free, never
  // one that costs energy.
  for (const brq_assembly::BarKinematics& bar : pipe.bars) {
    if (!brq_assembly::has_soil(model.bars[bar.bar])) continue;
    for (std::size_t c = 0; c < 6; ++c) held[6 * bar.node_or + c] = held[6 * bar.node_ex + c] = true;
  }
  return held;
}

// Per element of the union-find `parent`, the number of its set, sets numbered in order of their
// first element.
std::vector<std::size_t> numbered_sets(std::vector<std::size_t>& parent, std::size_t& set_count) {
  const std::size_t count = parent.size();
  std::vector<std::size_t> set_of(count), number(count, count);
  set_count = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t root = part_root(parent, i);
    if (number[root] == count) number[root] = set_count++;
    set_of[i] = number[root];
  }
  return set_of;
}

// Node positions grouped into the sets joined by bars, numbered in order of their first node.
std::vector<std::size_t> joined_parts(std::size_t node_count, const StaticPipeline& pipe, std::size_t& part_count) {
  std::vector<std::size_t> parent(node_count);
  for (std::size_t i = 0; i < node_count; ++i) parent[i] = i;
  for (const brq_assembly::BarKinematics& bar : pipe.bars)
    parent[part_root(parent, bar.node_or)] = part_root(parent, bar.node_ex);
  return numbered_sets(parent, part_count);
}

// A bar end released in bending: the bar's body and its node's share the components it keeps.
struct ReleasedEnd {
  std::size_t bar = 0;  // position in pipe.bars
  bool origin = true;
};

bool released_at(const brq_model::EndReleases& r, bool origin) { return origin ? r.ry_or || r.rz_or : r.ry_ex || r.rz_ex; }

// Per node position then per bar of pipe.bars, the body it moves with: nodes and bars joined at
// ends without releases. Bodies are numbered in order of their first node, bars alone last.
std::vector<std::size_t> joined_bodies(const brq_model::Model& model, const StaticPipeline& pipe,
                                       std::size_t& body_count, std::vector<ReleasedEnd>& released) {
  const std::size_t nodes = model.nodes.size(), count = nodes + pipe.bars.size();
  std::vector<std::size_t> parent(count);
  for (std::size_t i = 0; i < count; ++i) parent[i] = i;
  for (std::size_t b = 0; b < pipe.bars.size(); ++b) {
    const brq_assembly::BarKinematics& bar = pipe.bars[b];
    const brq_model::EndReleases& r = model.bars[bar.bar].releases;
    for (const bool origin : {true, false}) {
      if (released_at(r, origin)) {
        released.push_back({b, origin});
        continue;
      }
      parent[part_root(parent, nodes + b)] = part_root(parent, origin ? bar.node_or : bar.node_ex);
    }
  }
  return numbered_sets(parent, body_count);
}

// Centre and size of every body, from its nodes (a bar alone: from its two nodes).
std::vector<RigidBody> place_bodies(const brq_model::Model& model, const StaticPipeline& pipe,
                                    std::span<const std::size_t> body_of, std::size_t body_count) {
  std::vector<RigidBody> bodies(body_count);
  std::vector<std::vector<std::size_t>> members(body_count);
  const std::size_t nodes = model.nodes.size();
  for (std::size_t i = 0; i < nodes; ++i) members[body_of[i]].push_back(i);
  for (std::size_t b = 0; b < pipe.bars.size(); ++b) {
    std::vector<std::size_t>& m = members[body_of[nodes + b]];
    if (m.empty() || m.front() >= nodes) m.push_back(nodes + b);
  }
  for (std::size_t k = 0; k < body_count; ++k) {
    std::vector<brq_model::Vec3> at;
    for (std::size_t i : members[k]) {
      if (i < nodes) {
        at.push_back(model.nodes[i].pos);
      } else {
        at.push_back(model.nodes[pipe.bars[i - nodes].node_or].pos);
        at.push_back(model.nodes[pipe.bars[i - nodes].node_ex].pos);
      }
    }
    brq_model::Vec3 c{};
    for (const brq_model::Vec3& x : at) c = {c.x + x.x, c.y + x.y, c.z + x.z};
    const double n = static_cast<double>(at.size());
    c = {c.x / n, c.y / n, c.z / n};
    double size = 0.0;
    for (const brq_model::Vec3& x : at) size = std::max(size, std::hypot(x.x - c.x, x.y - c.y, x.z - c.z));
    bodies[k] = {c, size > 0.0 ? size : 1.0};
  }
  return bodies;
}

// The held components of a body as unit rows over its six coefficients, folded one by one into
// the triangle R of their QR factorisation (the rows themselves are not kept: a body may hold
// millions of them).
struct PartConstraints {
  std::array<double, 36> r{};  // row by row, upper triangle
  bool any = false;

  void fold(Six row) {
    any = true;
    for (std::size_t k = 0; k < 6; ++k) {
      if (row[k] == 0.0) continue;
      const double diagonal = r[7 * k];
      const double length = std::hypot(diagonal, row[k]);
      const double c = diagonal / length, s = row[k] / length;
      r[7 * k] = length;
      for (std::size_t j = k + 1; j < 6; ++j) {
        const double top = r[6 * k + j];
        r[6 * k + j] = c * top + s * row[j];
        row[j] = c * row[j] - s * top;
      }
      row[k] = 0.0;
    }
  }
};

std::vector<PartConstraints> body_constraints(const brq_model::Model& model, const StaticPipeline& pipe,
                                              std::span<const std::size_t> body_of, std::span<const RigidBody> bodies,
                                              const std::vector<bool>& held) {
  std::vector<PartConstraints> out(bodies.size());
  for (std::size_t i = 0; i < model.nodes.size(); ++i) {
    bool any = false;
    for (std::size_t c = 0; c < 6; ++c) any = any || held[6 * i + c];
    if (!any) continue;
    const RigidBody& body = bodies[body_of[i]];
    Six by_coefficient[6];
    for (std::size_t a = 0; a < 6; ++a) {
      Six unit{};
      unit[a] = 1.0;
      by_coefficient[a] = support_frame_components(pipe.rotations, i, rigid_motion_at(body, unit, model.nodes[i].pos));
    }
    for (std::size_t c = 0; c < 6; ++c) {
      if (!held[6 * i + c]) continue;
      Six row{};
      double norm = 0.0;
      for (std::size_t a = 0; a < 6; ++a) {
        row[a] = by_coefficient[a][c];
        norm += row[a] * row[a];
      }
      norm = std::sqrt(norm);
      if (norm == 0.0) continue;
      for (double& v : row) v /= norm;
      out[body_of[i]].fold(row);
    }
  }
  return out;
}

// An orthonormal basis of the coefficients that a body's constraints leave free: the right
// singular vectors of R whose singular values are negligible.
std::vector<Six> free_coefficients(const PartConstraints& constraints) {
  std::vector<Six> out;
  if (!constraints.any) {
    for (std::size_t a = 0; a < 6; ++a) {
      Six unit{};
      unit[a] = 1.0;
      out.push_back(unit);
    }
    return out;
  }
  const Eigen::Map<const Eigen::Matrix<double, 6, 6, Eigen::RowMajor>> r(constraints.r.data());
  const Eigen::JacobiSVD<Eigen::Matrix<double, 6, 6>> svd(r, Eigen::ComputeFullV);
  const auto& sigma = svd.singularValues();
  Eigen::Index rank = 0;
  while (rank < sigma.size() && sigma[rank] > kFreeMotionTol * sigma[0]) ++rank;
  for (Eigen::Index a = rank; a < 6; ++a) {
    Six mode{};
    for (Eigen::Index k = 0; k < 6; ++k) mode[static_cast<std::size_t>(k)] = svd.matrixV()(k, a);
    out.push_back(mode);
  }
  return out;
}

}  // namespace

Six rigid_motion_at(const RigidBody& body, const Six& mode, const brq_model::Vec3& x) {
  const double rx = x.x - body.centre.x, ry = x.y - body.centre.y, rz = x.z - body.centre.z;
  const double tx = mode[3] / body.size, ty = mode[4] / body.size, tz = mode[5] / body.size;
  return {mode[0] + ty * rz - tz * ry, mode[1] + tz * rx - tx * rz, mode[2] + tx * ry - ty * rx, tx, ty, tz};
}

Six FreeRigidMotions::at_node(const PartMotion& mode, std::size_t node, const brq_model::Vec3& x) const {
  const std::size_t body = body_of[node];
  return rigid_motion_at(bodies[body], mode[slot_of[body]], x);
}

FreeRigidMotions free_rigid_motions(const brq_model::Model& model, const StaticPipeline& pipe,
                                    std::span<const SupportComponent> taken_away) {
  FreeRigidMotions out;
  const std::size_t nodes = model.nodes.size();
  std::size_t part_count = 0, body_count = 0;
  out.part_of = joined_parts(nodes, pipe, part_count);
  std::vector<ReleasedEnd> released;
  std::vector<std::size_t> body_of = joined_bodies(model, pipe, body_count, released);
  out.bodies = place_bodies(model, pipe, body_of, body_count);
  const std::vector<PartConstraints> constraints =
      body_constraints(model, pipe, body_of, out.bodies, held_components(model, pipe, taken_away));
  // Each body in the part of its first node (a bar alone: of its origin node).
  out.parts.resize(part_count);
  out.slot_of.assign(body_count, 0);
  std::vector<bool> placed(body_count, false);
  const auto place = [&](std::size_t body, std::size_t node) {
    if (placed[body]) return;
    placed[body] = true;
    RigidPart& part = out.parts[out.part_of[node]];
    out.slot_of[body] = part.bodies.size();
    part.bodies.push_back(body);
  };
  for (std::size_t i = 0; i < nodes; ++i) place(body_of[i], i);
  for (std::size_t b = 0; b < pipe.bars.size(); ++b) place(body_of[nodes + b], pipe.bars[b].node_or);
  std::vector<std::vector<JointRow>> rows(part_count);
  for (const ReleasedEnd& end : released) {
    const brq_assembly::BarKinematics& bar = pipe.bars[end.bar];
    const std::size_t node = end.origin ? bar.node_or : bar.node_ex;
    const std::size_t bar_body = body_of[nodes + end.bar], node_body = body_of[node];
    if (bar_body == node_body) continue;  // joined elsewhere without a release: one body
    brq_model::Vec3 x = model.nodes[node].pos;
    if (bar.ecc) {
      const brq_model::Vec3& e = end.origin ? bar.ecc->origin : bar.ecc->extremity;
      x = {x.x + e.x, x.y + e.y, x.z + e.z};
    }
    const brq_model::EndReleases& r = model.bars[bar.bar].releases;
    add_joint_rows(out.bodies[bar_body], out.slot_of[bar_body], out.bodies[node_body], out.slot_of[node_body], x,
                   bar.frame, !(end.origin ? r.ry_or : r.ry_ex), !(end.origin ? r.rz_or : r.rz_ex),
                   rows[out.part_of[node]]);
  }
  for (std::size_t p = 0; p < part_count; ++p) {
    RigidPart& part = out.parts[p];
    std::vector<std::vector<Six>> free;
    for (std::size_t body : part.bodies) free.push_back(free_coefficients(constraints[body]));
    if (part.bodies.size() == 1) {
      for (const Six& mode : free.front()) part.modes.push_back(PartMotion{mode});
      continue;
    }
    // Beyond the cost bound the part's motions are not known: it is left to the solve.
    if (std::optional<std::vector<PartMotion>> modes = joined_motions(free, rows[p]))
      part.modes = std::move(*modes);
    else
      part.modes_known = false;
  }
  out.body_of.assign(body_of.begin(), body_of.begin() + static_cast<std::ptrdiff_t>(nodes));
  return out;
}

}  // namespace brq_analysis::nonlinear
