// The DECOL active set: unilateral lift-off and support yield caps with plastic offsets.
#include "brq_analysis/nonlinear/uplift.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/nonlinear/node_box.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_assembly/node_rotations.hpp"
#include "brq_model/model_error.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/validate.hpp"
#include "nonlinear/soil_refusals.hpp"
#include "nonlinear/support_frame.hpp"

namespace brq_analysis {
namespace {

using brq_model::fmt;
// Subject named in the non-convergence error raised by this driver.
constexpr const char* kSubject = "DECOL active-set";
// Smallest positive normal double: it keeps both tolerances above zero when their reference is
// zero.
constexpr double kTiny = std::numeric_limits<double>::min();

// One support DOF the active set manages; a DOF can be unilateral, capped, or both, because
// merge_cap adds a cap to an existing unilateral entry.
struct ManagedDof {
  std::optional<double> sign;  // unilateral: the reaction times sign must stay >= 0
  std::optional<double> f_y;   // capped
  brq_model::Id node = 0;
  std::size_t dof = 0;
};

// Stick keeps the DOF blocked; LiftOff frees it with no force; Slip frees it and loads it with
// v·f_y.
enum class Status { Stick, LiftOff, Slip };

struct DofState {
  Status status = Status::Stick;
  double v = 0.0;  // slip direction
};

// DOF indices that the analysis option drops: 2, 3 and 4 in Plane, 0, 1 and 5 in Grill.
bool inactive_under(brq_model::AnalysisOption option, std::uint64_t dof) {
  if (option == brq_model::AnalysisOption::Plane) return dof == 2 || dof == 3 || dof == 4;
  if (option == brq_model::AnalysisOption::Grill) return dof == 0 || dof == 1 || dof == 5;
  return false;
}

// Validates cap k and merges it into the managed list. Duplicates are found only among the earlier
// caps, caps[0..k), so each pair of caps is compared once.
void merge_cap(const brq_model::Model& model, std::span<const SupportYieldCap> caps, std::size_t k,
               std::vector<ManagedDof>& managed) {
  const SupportYieldCap& c = caps[k];
  using nonlinear::refuse_soil_input;
  // Written as a negation so that NaN is refused as well.
  if (!(std::isfinite(c.f_y) && c.f_y > 0.0))
    refuse_soil_input(fmt("support yield cap {} (node {}, dof {}): f_y = {} must be finite and > 0", k,
                          c.node, c.dof, c.f_y));
  if (c.dof >= 6)
    refuse_soil_input(fmt("support yield cap {} (node {}): dof {} must be a SPATIALE index in 0..6", k, c.node, c.dof));
  if (inactive_under(model.option, c.dof))
    refuse_soil_input(fmt("support yield cap {} (node {}): dof {} is inactive under {}", k, c.node, c.dof,
                          brq_model::option_name(model.option)));
  for (std::size_t j = 0; j < k; ++j) {
    if (caps[j].node == c.node && caps[j].dof == c.dof)
      refuse_soil_input(fmt("support yield cap {}: duplicate cap on node {} dof {} (no silent overwrite)", k, c.node, c.dof));
  }
  // Only the first support found on the node is examined.
  const auto support = std::find_if(model.supports.begin(), model.supports.end(),
                                    [&](const brq_model::Support& s) { return s.node == c.node; });
  if (support == model.supports.end())
    refuse_soil_input(fmt("support yield cap {}: node {} carries no support", k, c.node));
  if (!std::holds_alternative<brq_model::SupportRigid>(support->kind) &&
      !std::holds_alternative<brq_model::SupportUnilateral>(support->kind))
    refuse_soil_input(fmt("support yield cap {} (node {}): caps apply to Rigid or DECOL unilateral supports only "
                          "(elastic supports cap through SoilSpring f_lo/f_hi)",
                          k, c.node));
  if (!support->blocked[c.dof])
    refuse_soil_input(fmt("support yield cap {} (node {}): dof {} is not blocked on that support", k, c.node, c.dof));
  if (support->rot_alpha && *support->rot_alpha != 0.0)
    refuse_soil_input(fmt("support yield cap {} (node {}): ROT support frames are not in the cap v1 surface", k, c.node));
  // A unilateral DOF takes the cap in place; otherwise a capped-only entry without a sign is
  // appended.
  for (ManagedDof& m : managed) {
    if (m.node == c.node && m.dof == c.dof) {
      m.f_y = c.f_y;
      return;
    }
  }
  managed.push_back({std::nullopt, c.f_y, c.node, static_cast<std::size_t>(c.dof)});
}

// Each blocked DOF of a unilateral support that carries a sign becomes a managed entry, listed in
// support order and then component order.
std::vector<ManagedDof> unilateral_dofs(const brq_model::Model& model) {
  std::vector<ManagedDof> managed;
  for (const brq_model::Support& s : model.supports) {
    const auto* unilateral = std::get_if<brq_model::SupportUnilateral>(&s.kind);
    if (unilateral == nullptr) continue;
    for (std::size_t c = 0; c < 6; ++c)
      if (s.blocked[c] && unilateral->signs[c]) managed.push_back({*unilateral->signs[c], std::nullopt, s.node, c});
  }
  return managed;
}

// A case's own settlement on a DOF held at a plastic offset would be overwritten by the offset.
void refuse_settlement_on_offset(const brq_model::LoadCase& load_case, std::span<const ManagedDof> managed,
                                 std::span<const double> offsets) {
  for (const brq_model::Load& load : load_case.loads) {
    const auto* disp = std::get_if<brq_model::load::SupportDisp>(&load);
    if (disp == nullptr) continue;
    for (std::size_t m = 0; m < managed.size(); ++m) {
      if (offsets[m] == 0.0 || managed[m].node != disp->node || !disp->disp[managed[m].dof]) continue;
      nonlinear::refuse_soil_input(fmt(
          "load case {} prescribes a support displacement on node {} dof {}, which holds a plastic "
          "offset of {} from the earlier cases (the settlement would be replaced by the offset)",
          load_case.id, disp->node, managed[m].dof, offsets[m]));
    }
  }
}

// The displacement the case imposes on a managed DOF (the last given value wins), 0 without one.
double settlement_of(const brq_model::LoadCase& load_case, const ManagedDof& d) {
  double s = 0.0;
  for (const brq_model::Load& load : load_case.loads) {
    const auto* disp = std::get_if<brq_model::load::SupportDisp>(&load);
    if (disp != nullptr && disp->node == d.node && disp->disp[d.dof]) s = *disp->disp[d.dof];
  }
  return s;
}

// Solves one case at a time by iterating the statuses to a fixed point. offsets_ persist from one
// case to the next, so cases must be solved in model order.
class ActiveSet {
 public:
  ActiveSet(const brq_model::Model& model, std::vector<ManagedDof> managed, brq_model::Index index)
      : model_(model), managed_(std::move(managed)), index_(std::move(index)),
        rotations_(brq_assembly::node_rotations(model, index_)), offsets_(managed_.size(), 0.0) {
    // Displacement tolerance, 1e-9 of the node box diagonal: a box with a 50 diagonal gives 5e-8.
    tol_d_ = 1e-9 * std::max(nonlinear::node_box_diagonal(model.nodes), kTiny);
  }

  CaseResult solve(const brq_model::LoadCase& load_case, std::uint64_t limit) {
    refuse_settlement_on_offset(load_case, managed_, offsets_);
    settlements_.clear();
    for (const ManagedDof& d : managed_) settlements_.push_back(settlement_of(load_case, d));
    // Every case starts from all DOFs in Stick.
    std::vector<DofState> state(managed_.size());
    for (std::uint64_t passes = 0;;) {
      // Each pass rebuilds the model and pipeline, because the blocked DOFs change with the
      // statuses.
      const brq_model::Model working = working_model(load_case, state);
      try {
        brq_model::check_translational_restraint(working);
      } catch (const brq_model::ModelError& e) {
        throw AnalysisError(AnalysisError::Model(e));
      }
      const StaticPipeline pipe = StaticPipeline::build_prevalidated(working, index_);
      StaticResults solved = pipe.solve_cases(working, working.load_cases);
      CaseResult& result = solved.cases.front();
      // Once a pass changes no status, each slipping DOF records its frame displacement as its new
      // offset, and its reaction, otherwise that of a free DOF, is replaced by the force applied
      // to it.
      if (!update(result, state)) {
        for (std::size_t m = 0; m < managed_.size(); ++m) {
          if (state[m].status != Status::Slip) continue;
          const std::size_t p = index_.nodes.at(managed_[m].node);
          offsets_[m] = frame_value(result.u_full, m);
          result.reactions[6 * p + managed_[m].dof] = state[m].v * *managed_[m].f_y;
        }
        return std::move(result);
      }
      // limit counts the solves allowed per case: with limit 1, any change after the first solve
      // already throws.
      if (++passes >= limit) throw AnalysisError(AnalysisError::NotConverged{kSubject, limit});
    }
  }

  // 0.0 for a DOF that is not managed or has never slipped.
  double offset_of(brq_model::Id node, std::uint64_t dof) const {
    for (std::size_t m = 0; m < managed_.size(); ++m)
      if (managed_[m].node == node && managed_[m].dof == dof) return offsets_[m];
    return 0.0;
  }

 private:
  // The component of managed DOF m in its node's support frame.
  double frame_value(std::span<const double> full, std::size_t m) const {
    const std::size_t p = index_.nodes.at(managed_[m].node);
    return nonlinear::support_frame_components(rotations_, p, full)[managed_[m].dof];
  }

  // Unilateral supports become rigid, and each managed DOF is blocked only while in Stick.
  brq_model::Model working_model(const brq_model::LoadCase& load_case, std::span<const DofState> state) const {
    brq_model::Model working = brq_model::clone_without_cases(model_);
    working.load_cases.push_back(load_case);
    for (brq_model::Support& s : working.supports) {
      if (std::holds_alternative<brq_model::SupportUnilateral>(s.kind)) s.kind = brq_model::SupportRigid{};
      for (std::size_t m = 0; m < managed_.size(); ++m)
        if (managed_[m].node == s.node) s.blocked[managed_[m].dof] = state[m].status == Status::Stick;
    }
    std::vector<brq_model::Load>& loads = working.load_cases.front().loads;
    // A lifted DOF is free: the settlement the case imposes there waits for re-contact.
    for (std::size_t m = 0; m < managed_.size(); ++m) {
      // Clearing the settlement is what lets the DOF move; settlement_of still keeps the value for
      // the re-contact test in update.
      if (state[m].status != Status::LiftOff) continue;
      for (brq_model::Load& load : loads)
        if (auto* disp = std::get_if<brq_model::load::SupportDisp>(&load); disp != nullptr && disp->node == managed_[m].node)
          disp->disp[managed_[m].dof].reset();
    }
    for (std::size_t m = 0; m < managed_.size(); ++m) {
      const ManagedDof& d = managed_[m];
      // A Stick DOF with a nonzero offset is pinned at that offset. refuse_settlement_on_offset
      // has already rejected any case settlement on such a DOF, so the two never meet.
      if (state[m].status == Status::Slip) {
        brq_model::F6 f{};
        f[d.dof] = state[m].v * *d.f_y;
        loads.push_back(brq_model::load::NodalForce{d.node, f});
      } else if (state[m].status == Status::Stick && offsets_[m] != 0.0) {
        brq_model::OptF6 disp{};
        disp[d.dof] = offsets_[m];
        loads.push_back(brq_model::load::SupportDisp{d.node, disp});
      }
    }
    return working;
  }

  // New statuses from one solve, all at once; true when any changed.
  bool update(const CaseResult& result, std::vector<DofState>& state) const {
    // Force reference: the largest reaction magnitude among the managed DOFs, or the largest cap.
    // Example: caps of 100 and reactions below 100 give tol_f = 1e-7.
    double f_ref = 0.0;
    for (std::size_t m = 0; m < managed_.size(); ++m) {
      f_ref = std::max(f_ref, std::abs(frame_value(result.reactions, m)));
      if (managed_[m].f_y) f_ref = std::max(f_ref, *managed_[m].f_y);
    }
    const double tol_f = 1e-9 * std::max(f_ref, kTiny);
    bool changed = false;
    for (std::size_t m = 0; m < managed_.size(); ++m) {
      const ManagedDof& d = managed_[m];
      DofState next = state[m];
      // Lift-off is tested first, so a unilateral capped DOF whose reaction is negative against
      // its sign lifts instead of slipping. With f_y = 100, r = 100.0000002 slips with v = +1.
      if (state[m].status == Status::Stick) {
        const double r = frame_value(result.reactions, m);
        if (d.sign && *d.sign * r < -tol_f) {
          next = {Status::LiftOff, 0.0};
        } else if (d.f_y && r > *d.f_y + tol_f) {
          next = {Status::Slip, 1.0};
        } else if (d.f_y && r < -*d.f_y - tol_f) {
          next = {Status::Slip, -1.0};
        }
      } else {
        // gap is measured from the offset recorded in earlier cases.
        const double gap = frame_value(result.u_full, m) - offsets_[m];
        // Re-contact is against the settled position of the support.
        const bool back = state[m].status == Status::LiftOff ? *d.sign * (gap - settlements_[m]) < -tol_d_
                                                             : state[m].v * gap > tol_d_;
        if (back) next = {Status::Stick, 0.0};
      }
      // Every status is updated from the same solve, so several DOFs can switch in one pass.
      changed = changed || next.status != state[m].status;
      state[m] = next;
    }
    return changed;
  }

  const brq_model::Model& model_;
  std::vector<ManagedDof> managed_;
  brq_model::Index index_;
  brq_assembly::NodeRotations rotations_;
  std::vector<double> offsets_;
  std::vector<double> settlements_;  // per managed DOF, of the case being solved
  double tol_d_ = 0.0;
};

}  // namespace

// Solves every load case with unilateral lift-off and support yield caps, and returns the results
// together with each cap's plastic offset.
UpliftResults solve_static_uplift_plastic_capped(const brq_model::Model& model,
                                                 std::span<const SupportYieldCap> caps,
                                                 std::optional<std::uint64_t> cap) {
  refuse_cable_elements(model, "the DECOL uplift active-set driver", nonlinear::kSoilCableRemedy);
  std::vector<ManagedDof> managed = unilateral_dofs(model);
  // Each cap is validated against all the earlier ones before it is merged.
  for (std::size_t k = 0; k < caps.size(); ++k) merge_cap(model, caps, k, managed);
  UpliftResults out;
  // Without a managed DOF or a load case, the plain linear solve is returned with a zero offset
  // for each cap; the caps have still been validated.
  if (managed.empty() || model.load_cases.empty()) {
    out.results = solve_static(model);
    out.offsets.assign(caps.size(), 0.0);
    return out;
  }
  // The default allows two solves per managed DOF plus ten: three managed DOFs give 16.
  const std::uint64_t limit = cap.value_or(2 * managed.size() + 10);
  // An explicit limit of 0 can never converge, so it is refused before any solve.
  if (limit == 0) throw AnalysisError(AnalysisError::NotConverged{kSubject, 0});
  ActiveSet active(model, std::move(managed), validate_for_analysis(model));

  out.results.node_positions = StaticPipeline::node_index(model.nodes);
  for (const brq_model::LoadCase& load_case : model.load_cases) {
    out.results.cases.push_back(active.solve(load_case, limit));
    // Each result depends on the final active set and on the offsets left by earlier cases, so
    // results cannot be superposed.
    out.results.cases.back().non_superposable = true;
  }
  // Offsets are reported in cap order and hold their values after the last case.
  for (const SupportYieldCap& c : caps) out.offsets.push_back(active.offset_of(c.node, c.dof));
  return out;
}

}  // namespace brq_analysis
