// Jack, JackToZero and ReplaceSupport: imposed displacements at the blocked DOFs of an active
// rigid support, the reaction-zeroing jack, and redefining which DOFs a support blocks.
#include <algorithm>
#include <cmath>
#include <string>

#include "brq_analysis/analysis_error.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_model/number_text.hpp"
#include "event_handlers.hpp"

namespace brq_analysis::phasing::handlers {

namespace {

AnalysisError unsupported(std::string text) {
  return AnalysisError(AnalysisError::Assembly(brq_assembly::AssemblyError::unsupported(std::move(text))));
}

// A support qualifies only when it is of the Rigid kind and has no rot_alpha skew.
bool axis_aligned_rigid(const brq_model::Support& s) {
  return std::holds_alternative<brq_model::SupportRigid>(s.kind) && !s.rot_alpha.has_value();
}

void require_rigid(const brq_model::Support& s, const std::string& event, Id node) {
  if (axis_aligned_rigid(s)) return;
  throw unsupported("phasage " + event + " on support node " + std::to_string(node) +
                    ": only axis-aligned Rigid supports are supported (elastic / unilateral kinds and "
                    "rot_alpha-skewed supports need a support-frame reaction/displacement transfer) — keep the "
                    "support rigid or extend the STG-1 surface");
}

void require_blocked(const brq_model::Support& s, Id node, std::size_t dof) {
  // A dof of 6 or more is refused with the same error as a free DOF.
  if (dof < 6 && s.blocked[dof]) return;
  throw AnalysisError(AnalysisError::PhasageJackNotRigid{node, dof});
}

// The support in force at a node of the model. A restored state may name a node the model does
// not have; that is no support of this structure.
brq_model::Support support_in_force(const PhasingState& state, const PhasingCtx& ctx, Id node) {
  // The effective support is looked up first. It is returned only when the node is in the model
  // index; otherwise the node is refused as inactive.
  brq_model::Support s = state.effective_support(ctx.model(), node);
  if (!ctx.index().nodes.contains(node)) throw AnalysisError(AnalysisError::PhasageInactiveSupport{node});
  return s;
}

// Offset 6p of the node in the full layout; the node is a model node (support_in_force).
std::size_t node_offset(const PhasingCtx& ctx, Id node) { return 6 * ctx.index().nodes.at(node); }

// True when the reaction entry `i` has a non-zero part in the prestress ledger or in the s_dp
// ledger.
bool share_in_reaction(const PhasingState& s, std::size_t i) {
  return s.ledgers.s_po.reactions[i] != 0.0 || s.ledgers.s_dp.reactions[i] != 0.0;
}

// The largest |entry| of a stiffness: the scale below which a reaction influence is rounding.
double largest_entry(const brq_solver::CscMatrix& k) {
  double m = 0.0;
  // The scan covers only the stored values, so an empty matrix gives 0.
  for (const double v : k.values) m = std::max(m, std::abs(v));
  return m;
}

}  // namespace

void jack(PhasingState& state, const PhasingCtx& ctx, const event::Jack& e) {
  const brq_model::Support s = support_in_force(state, ctx, e.node);
  require_rigid(s, "Jack", e.node);
  require_blocked(s, e.node, e.dof);
  if (!std::isfinite(e.value)) {
    throw unsupported("phasage jack on support node " + std::to_string(e.node) + " component " +
                      std::to_string(e.dof) + ": value " + brq_model::num(e.value) + " is not finite");
  }
  // For example, a node at model position 3 with dof 2 gives entry 6·3 + 2 = 20.
  const std::size_t i = node_offset(ctx, e.node) + e.dof;
  const double u = state.acc.u_full[i];
  double delta = 0.0;
  switch (e.mode) {
    case JackMode::Relatif:
      // A relative jack of zero moves nothing, so it books no increment.
      if (e.value == 0.0) return;
      delta = e.value;
      break;
    // The value is a target displacement: a target of 0.05 with u = 0.03 gives delta = 0.02.
    case JackMode::Absolu: delta = e.value - u; break;
    case JackMode::Fois:
      // Scaling a zero displacement cannot move it, so it is refused. Otherwise a value of 1.5
      // with u = 0.02 gives delta = 0.01.
      if (u == 0.0) throw AnalysisError(AnalysisError::PhasageJackZeroScale{e.node, e.dof});
      delta = (e.value - 1.0) * u;
      break;
  }
  // In the Absolu and Fois modes the magnitude is read from the accumulated state. The ledger is
  // marked invalid only when the prestress has displaced entry i. A Relatif value is taken as
  // given, so it never marks the ledger.
  if (e.mode != JackMode::Relatif) {
    if (delta == 0.0) return;
    state.mark_jack_invalidation("Jack (state-derived mode)", e.node, state.ledgers.prestress_displaced(i));
  }
  // Only the jacked DOF carries a value; the other components stay absent.
  brq_model::OptF6 values{};
  values[e.dof] = delta;
  state.apply_jack_increment(ctx, e.node, values);
}

void jack_to_zero(PhasingState& state, const PhasingCtx& ctx, const event::JackToZero& e) {
  const brq_model::Support s = support_in_force(state, ctx, e.node);
  require_rigid(s, "JackToZero", e.node);
  const std::size_t base = node_offset(ctx, e.node);
  // In the displacement form, one increment imposes -u at each blocked DOF, which brings those
  // DOFs back to zero.
  if (!e.reaction_dof) {
    brq_model::OptF6 values{};
    bool any = false, share = false;
    for (std::size_t k = 0; k < 6; ++k) {
      const double u = state.acc.u_full[base + k];
      // Free DOFs and DOFs already at zero are skipped.
      if (!s.blocked[k] || u == 0.0) continue;
      values[k] = -u;
      any = true;
      share = share || state.ledgers.prestress_displaced(base + k);
    }
    if (!any) return;
    state.mark_jack_invalidation("JackToZero (displacement form)", e.node, share);
    state.apply_jack_increment(ctx, e.node, values);
    return;
  }

  const std::size_t k = *e.reaction_dof;
  require_blocked(s, e.node, k);
  // Scaling a unit response assumes the response is linear, so this form is refused while any
  // cable is active.
  if (!state.active_cables.empty()) {
    throw AnalysisError(AnalysisError::CablePhase{
        {CablePhaseReject::JackToZeroWithActiveCables,
         "JackToZero(Reaction) on support node " + std::to_string(e.node) +
             " while cables are active: the unit-influence reaction-zeroing algebra is linear-only and a "
             "catenary-coupled structure violates it — use Jack with an explicit displacement, or "
             "JackToZero(Displacement)"}});
  }
  const std::size_t i = base + k;
  const double r = state.acc.reactions[i];
  // A zero reaction needs no jack.
  if (r == 0.0) return;
  brq_model::OptF6 unit{};
  unit[k] = 1.0;
  const auto hinge_list = state.hinge_ledger();
  const ActiveView active = state.view(hinge_list);
  // A unit imposed displacement at the DOF yields the reaction influence sr. Scaling the increment
  // by -r/sr cancels the reaction; for example, r = 50 and sr = 2000 give a factor of -0.025, and
  // 50 + (-0.025)(2000) = 0.
  CaseResult inc = ctx.solve_increment(active, state.acc.u_full, {brq_model::load::SupportDisp{e.node, unit}});
  const double sr = inc.reactions[i];
  // A mechanism direction leaves only rounding noise in the influence; dividing by it would
  // impose a jack of order 1/ε.
  const double scale = ctx.cache() ? largest_entry(ctx.cache()->pipeline.stiffness) : 0.0;
  if (!(std::abs(sr) > 1e-12 * scale)) {
    throw unsupported("phasage JackToZero(Reaction) on support node " + std::to_string(e.node) + " component " +
                      std::to_string(k) +
                      ": the unit-jack reaction influence is exactly zero (the structure offers no resistance at "
                      "that DOF — a mechanism direction), so no finite jack can move the reaction");
  }
  // The whole increment is scaled: displacements, reactions and bar forces.
  scale_case(inc, -r / sr);
  state.mark_jack_invalidation("JackToZero (reaction form)", e.node, share_in_reaction(state, i));
  // The increment was already solved and scaled, so it is added directly. The regime stamp and the
  // elastic redistribution then follow as they do for the other increments.
  state.add_increment(ctx, state.ledgers.s_g, inc, "jack");
  state.regime_stamps.push_back({"jack", state.regime});
  apply_elastic_redistribution(ctx, active, state.acc, state.ledgers.s_po, state.live_tendons, inc.bar_forces,
                               state.regime, state.regime_stamps);
}

void replace_support(PhasingState& state, const PhasingCtx& ctx, const event::ReplaceSupport& e) {
  const brq_model::Support& fresh = e.support;
  const Id node = fresh.node;
  // Both the definition being replaced and the new one must be axis-aligned rigid.
  const brq_model::Support old = support_in_force(state, ctx, node);
  require_rigid(old, "ReplaceSupport (old definition)", node);
  require_rigid(fresh, "ReplaceSupport (new definition)", node);
  // The override is written before the spring-back solve, so that solve runs with the new
  // definition in place.
  state.support_overrides[node] = fresh;

  const std::size_t base = node_offset(ctx, node);
  brq_model::F6 spring_back{};
  std::vector<std::size_t> released;
  bool any = false, share = false;
  for (std::size_t k = 0; k < 6; ++k) {
    // A DOF is released when the old definition blocks it and the new one does not. For example,
    // going from six blocked DOFs to the three translations only releases k = 3, 4 and 5.
    if (!old.blocked[k] || fresh.blocked[k]) continue;
    released.push_back(k);
    // The spring-back load is the negative of the reaction the released DOF held.
    spring_back[k] = -state.acc.reactions[base + k];
    if (spring_back[k] != 0.0) any = true;
    share = share || share_in_reaction(state, base + k);
  }
  // The solve runs only when some released reaction is non-zero.
  if (any) {
    if (!state.ledgers.ledger_invalidated_by && share) {
      state.ledgers.ledger_invalidated_by =
          "ReplaceSupport on node " + std::to_string(node) + " at date " + brq_model::num(state.date) +
          " (the released reaction carries a non-zero prestress share — its spring-back is one "
          "un-decomposable mixed-origin increment)";
    }
    solve_into(state, ctx, state.ledgers.s_g, {brq_model::load::NodalForce{node, spring_back}}, "replace-support",
               Redistribution::Apply);
  }
  // The released reactions are cleared in the accumulated state and in every ledger, whether or
  // not a solve ran.
  for (const std::size_t k : released)
    for (CaseResult* c : {&state.acc, &state.ledgers.s_g, &state.ledgers.s_po, &state.ledgers.s_dp})
      c->reactions[base + k] = 0.0;
}

}  // namespace brq_analysis::phasing::handlers
