#include "nonlinear/free_rigid_motions.hpp"

#include <Eigen/Dense>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <variant>

#include "brq_assembly/bar_kinematics.hpp"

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

// Node positions grouped into the sets joined by bars, numbered in order of their first node.
std::vector<std::size_t> joined_parts(std::size_t node_count, const StaticPipeline& pipe, std::size_t& part_count) {
  std::vector<std::size_t> parent(node_count);
  for (std::size_t i = 0; i < node_count; ++i) parent[i] = i;
  for (const brq_assembly::BarKinematics& bar : pipe.bars)
    parent[part_root(parent, bar.node_or)] = part_root(parent, bar.node_ex);
  std::vector<std::size_t> part_of(node_count), number(node_count, node_count);
  part_count = 0;
  for (std::size_t i = 0; i < node_count; ++i) {
    const std::size_t root = part_root(parent, i);
    if (number[root] == node_count) number[root] = part_count++;
    part_of[i] = number[root];
  }
  return part_of;
}

// Centre and size of every part.
void place_parts(const brq_model::Model& model, std::span<const std::size_t> part_of, std::vector<RigidPart>& parts) {
  std::vector<std::size_t> count(parts.size(), 0);
  for (std::size_t i = 0; i < part_of.size(); ++i) {
    brq_model::Vec3& c = parts[part_of[i]].centre;
    c.x += model.nodes[i].pos.x;
    c.y += model.nodes[i].pos.y;
    c.z += model.nodes[i].pos.z;
    ++count[part_of[i]];
  }
  for (std::size_t p = 0; p < parts.size(); ++p) {
    brq_model::Vec3& c = parts[p].centre;
    const double n = static_cast<double>(count[p]);
    c = {c.x / n, c.y / n, c.z / n};
    parts[p].size = 0.0;
  }
  for (std::size_t i = 0; i < part_of.size(); ++i) {
    RigidPart& part = parts[part_of[i]];
    const brq_model::Vec3& x = model.nodes[i].pos;
    part.size = std::max(part.size, std::hypot(x.x - part.centre.x, x.y - part.centre.y, x.z - part.centre.z));
  }
  for (RigidPart& part : parts)
    if (!(part.size > 0.0)) part.size = 1.0;
}

// The held components of a part as unit rows over the six coefficients, folded one by one into
// the triangle R of their QR factorisation (the rows themselves are not kept: a part may hold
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

std::vector<PartConstraints> part_constraints(const brq_model::Model& model, const StaticPipeline& pipe,
                                              std::span<const std::size_t> part_of, std::span<const RigidPart> parts,
                                              const std::vector<bool>& held) {
  std::vector<PartConstraints> out(parts.size());
  for (std::size_t i = 0; i < part_of.size(); ++i) {
    bool any = false;
    for (std::size_t c = 0; c < 6; ++c) any = any || held[6 * i + c];
    if (!any) continue;
    const RigidPart& part = parts[part_of[i]];
    Six by_coefficient[6];
    for (std::size_t a = 0; a < 6; ++a) {
      Six unit{};
      unit[a] = 1.0;
      by_coefficient[a] = support_frame_components(pipe.rotations, i, rigid_motion_at(part, unit, model.nodes[i].pos));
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
      out[part_of[i]].fold(row);
    }
  }
  return out;
}

// An orthonormal basis of the coefficients that a part's constraints leave free: the right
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

Six rigid_motion_at(const RigidPart& part, const Six& mode, const brq_model::Vec3& x) {
  const double rx = x.x - part.centre.x, ry = x.y - part.centre.y, rz = x.z - part.centre.z;
  const double tx = mode[3] / part.size, ty = mode[4] / part.size, tz = mode[5] / part.size;
  return {mode[0] + ty * rz - tz * ry, mode[1] + tz * rx - tx * rz, mode[2] + tx * ry - ty * rx, tx, ty, tz};
}

FreeRigidMotions free_rigid_motions(const brq_model::Model& model, const StaticPipeline& pipe,
                                    std::span<const SupportComponent> taken_away) {
  FreeRigidMotions out;
  std::size_t part_count = 0;
  out.part_of = joined_parts(model.nodes.size(), pipe, part_count);
  out.parts.resize(part_count);
  place_parts(model, out.part_of, out.parts);
  const std::vector<PartConstraints> constraints =
      part_constraints(model, pipe, out.part_of, out.parts, held_components(model, pipe, taken_away));
  for (std::size_t p = 0; p < part_count; ++p) out.parts[p].modes = free_coefficients(constraints[p]);
  return out;
}

}  // namespace brq_analysis::nonlinear
