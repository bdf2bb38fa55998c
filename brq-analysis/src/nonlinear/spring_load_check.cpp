#include "nonlinear/spring_load_check.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "brq_assembly/assembly_error.hpp"
#include "brq_assembly/load_vectors.hpp"
#include "nonlinear/box_feasibility.hpp"

namespace brq_analysis::nonlinear {
namespace {

// The loads' work on a motion must exceed what the springs can resist by this share of the most
// the loads could do along it and of that resistance for the motion to decide: closer cases (a resultant at the very end of the bed) are
// left to the solve, and no decision hinges on rounding.
constexpr double kDecisiveShare = 1e-6;
// A shortfall below this share of the loads' work is the rounding of a balance found exact.
constexpr double kBalancedShare = 1e-12;
// A spring that moves less than this share of the largest spring motion stays where it is.
constexpr double kRestingShare = 1e-9;

// Spring i's displacement along its component under the part motion of coefficients `mode`.
double spring_motion_along(const SpringSet& set, const FreeRigidMotions& motions, const PartMotion& mode,
                           std::size_t i) {
  const std::size_t node = *set.position[i];
  return support_frame_components(set.rotations, node, motions.at_node(mode, node, set.model.nodes[node].pos))
      [set.springs[i].dof];
}

PartMotion combined_mode(const RigidPart& part, std::span<const double> weights) {
  PartMotion out(part.bodies.size(), Six{});
  for (std::size_t j = 0; j < part.modes.size(); ++j)
    for (std::size_t k = 0; k < out.size(); ++k)
      for (std::size_t a = 0; a < 6; ++a) out[k][a] += weights[j] * part.modes[j][k][a];
  return out;
}

// Per part with free motions, the loads' work on each of them, taken negative (the right side
// of the balance Σ rᵢ·δᵢ = −W).
std::vector<std::vector<double>> load_work(const SpringSet& set, const FreeRigidMotions& motions,
                                           std::span<const double> loads) {
  std::vector<std::vector<double>> out(motions.parts.size());
  for (std::size_t p = 0; p < motions.parts.size(); ++p) out[p].assign(motions.parts[p].modes.size(), 0.0);
  for (std::size_t node = 0; node < motions.part_of.size(); ++node) {
    const RigidPart& part = motions.parts[motions.part_of[node]];
    for (std::size_t j = 0; j < part.modes.size(); ++j) {
      const Six d = motions.at_node(part.modes[j], node, set.model.nodes[node].pos);
      for (std::size_t c = 0; c < 6; ++c) out[motions.part_of[node]][j] -= loads[6 * node + c] * d[c];
    }
  }
  return out;
}

// A part's motion that the loads drive and no reactions of its springs can balance.
struct LoadProof {
  std::size_t part = 0;
  PartMotion motion;     // coefficients of the motion along which the loads do work
  double work = 0.0;     // the loads' work on it
  double involved = 0.0; // the most the loads could do along it: Σ|load| times its largest motion
};

// The springs of one part as the unknowns of its balance; springs without stiffness deliver
// their fixed reaction, which moves to the right side. `balanced` tells whether reactions within
// every bound, caps included, were found to balance the loads to rounding.
std::optional<LoadProof> unbalanced_motion(const SpringSet& set, const FreeRigidMotions& motions, std::size_t p,
                                           std::span<const std::size_t> springs, std::vector<double> rhs,
                                           bool& balanced) {
  const RigidPart& part = motions.parts[p];
  const std::size_t rows = part.modes.size();
  std::vector<double> columns, lo, hi;
  for (std::size_t i : springs) {
    std::vector<double> a(rows);
    bool moves = false;
    for (std::size_t j = 0; j < rows; ++j) {
      a[j] = spring_motion_along(set, motions, part.modes[j], i);
      moves = moves || a[j] != 0.0;
    }
    if (!moves) continue;
    if (set.stiffness[i] == 0.0) {
      const double fixed = std::clamp(0.0, set.springs[i].f_lo, set.springs[i].f_hi);
      for (std::size_t j = 0; j < rows; ++j) rhs[j] -= fixed * a[j];
      continue;
    }
    columns.insert(columns.end(), a.begin(), a.end());
    lo.push_back(set.springs[i].f_lo);
    hi.push_back(set.springs[i].f_hi);
  }
  // Without the caps first: the loads that lift the structure off its springs are proved so at
  // once, however many springs have caps; the caps then count for what they can hold.
  const std::vector<double> uncapped(hi.size(), std::numeric_limits<double>::infinity());
  BoxFeasibility balance = box_feasibility(rows, columns, lo, uncapped, rhs);
  bool within_caps = hi == uncapped;
  double size = 0.0;
  for (double v : rhs) size += std::abs(v);
  if (!within_caps && !(balance.settled && balance.shortfall > kDecisiveShare * size)) {
    BoxFeasibility capped = box_feasibility(rows, columns, lo, hi, rhs);
    within_caps = capped.settled;
    if (capped.settled) balance = std::move(capped);
  }
  balanced = within_caps && balance.settled && balance.shortfall <= kBalancedShare * size;
  if (!balance.settled || !(balance.shortfall > 0.0)) return std::nullopt;
  // The multipliers' motion takes the loads' work negative: the loads drive the opposite one.
  std::vector<double> y = balance.multipliers;
  for (double& v : y) v = -v;
  return LoadProof{p, combined_mode(part, y), 0.0, 0.0};
}

// The loads' work on each proof's motion and the most they could do along it, in one sweep of the
// nodes. A motion about released ends may move the springs far and the loads not at all: its work
// is then rounding, which the terms it sums would not tell from a decision.
void work_on_proofs(const SpringSet& set, const FreeRigidMotions& motions, std::vector<LoadProof>& proofs,
                    std::span<const double> loads) {
  std::vector<std::size_t> of_part(motions.parts.size(), proofs.size());
  for (std::size_t k = 0; k < proofs.size(); ++k) of_part[proofs[k].part] = k;
  std::vector<Six> load_sum(proofs.size(), Six{}), most(proofs.size(), Six{});  // per component
  for (std::size_t node = 0; node < motions.part_of.size(); ++node) {
    const std::size_t k = of_part[motions.part_of[node]];
    if (k == proofs.size()) continue;
    const Six d = motions.at_node(proofs[k].motion, node, set.model.nodes[node].pos);
    for (std::size_t c = 0; c < 6; ++c) {
      proofs[k].work += loads[6 * node + c] * d[c];
      load_sum[k][c] += std::abs(loads[6 * node + c]);
      most[k][c] = std::max(most[k][c], std::abs(d[c]));
    }
  }
  for (std::size_t k = 0; k < proofs.size(); ++k)
    for (std::size_t c = 0; c < 6; ++c) proofs[k].involved += load_sum[k][c] * most[k][c];
}

// Whether the loads' work on the proof's motion beats the most its springs can resist by a
// decisive margin; sets which way the springs move.
bool proof_decides(const SpringSet& set, const FreeRigidMotions& motions, const LoadProof& proof,
                   std::span<const std::size_t> springs,
                   bool& lifts, bool& drives) {
  std::vector<double> delta(springs.size());
  double largest = 0.0;
  for (std::size_t k = 0; k < springs.size(); ++k) {
    delta[k] = spring_motion_along(set, motions, proof.motion, springs[k]);
    if (set.stiffness[springs[k]] != 0.0) largest = std::max(largest, std::abs(delta[k]));
  }
  // The least work of the reactions on the motion: a spring that opens (δ > 0) resists with its
  // lower bound, one that is pressed with its upper bound, a spring without stiffness with its
  // fixed reaction.
  double resisted = 0.0, involved = proof.involved;
  lifts = drives = false;
  for (std::size_t k = 0; k < springs.size(); ++k) {
    const SoilSpring& s = set.springs[springs[k]];
    double least = 0.0;
    if (set.stiffness[springs[k]] == 0.0) {
      least = std::clamp(0.0, s.f_lo, s.f_hi) * delta[k];
    } else if (std::abs(delta[k]) > kRestingShare * largest) {
      const double bound = delta[k] > 0.0 ? s.f_lo : s.f_hi;
      if (!std::isfinite(bound)) return false;
      least = bound * delta[k];
      (delta[k] > 0.0 ? lifts : drives) = true;
    }
    resisted += least;
    involved += std::abs(least);
  }
  return proof.work + resisted > kDecisiveShare * involved;
}

}  // namespace

FreeRigidMotions spring_free_motions(const SpringSet& set, const StaticPipeline& pipe) {
  std::vector<SupportComponent> taken;
  for (std::size_t i = 0; i < set.springs.size(); ++i)
    if (set.support[i] && set.stiffness[i] != 0.0) taken.emplace_back(*set.support[i], set.springs[i].dof);
  return free_rigid_motions(set.model, pipe, taken);
}

bool refuse_loads_beyond_springs(const SpringSet& set, const StaticPipeline& pipe, const FreeRigidMotions& motions,
                                 const brq_model::LoadCase& load_case) {
  std::vector<double> loads;
  try {
    loads = brq_assembly::assemble_loads(load_case, pipe.index, pipe.bars, pipe.dofs, pipe.rotations).full;
  } catch (const brq_assembly::AssemblyError&) {
    return false;  // the solve reports it
  }
  std::vector<std::vector<std::size_t>> springs(motions.parts.size());
  for (std::size_t i = 0; i < set.springs.size(); ++i)
    if (set.position[i]) springs[motions.part_of[*set.position[i]]].push_back(i);
  const std::vector<std::vector<double>> work = load_work(set, motions, loads);
  std::vector<LoadProof> proofs;
  bool balanced = true;  // on every part
  for (std::size_t p = 0; p < motions.parts.size(); ++p) {
    balanced = balanced && motions.parts[p].modes_known;
    if (motions.parts[p].modes.empty() || springs[p].empty()) continue;
    bool part_balanced = false;
    if (std::optional<LoadProof> proof = unbalanced_motion(set, motions, p, springs[p], work[p], part_balanced))
      proofs.push_back(*proof);
    balanced = balanced && part_balanced;
  }
  if (proofs.empty()) return balanced;
  work_on_proofs(set, motions, proofs, loads);
  for (const LoadProof& proof : proofs) {
    bool lifts = false, drives = false;
    if (proof_decides(set, motions, proof, springs[proof.part], lifts, drives))
      refuse_no_spring_equilibrium(load_case, lifts, drives);
  }
  return balanced;  // proofs within rounding of a balance found
}

}  // namespace brq_analysis::nonlinear
