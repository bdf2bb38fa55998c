// Activate, Deactivate and Charg: bookkeeping of the active structure, the spring-back of what
// removed bars and supports carried, and sustained-load increments.
#include <cmath>
#include <string>

#include "brq_analysis/analysis_error.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_elements/frame.hpp"
#include "brq_model/number_text.hpp"
#include "event_handlers.hpp"
#include "staging_ids.hpp"

namespace brq_analysis::phasing::handlers {

namespace {

namespace L = brq_model::load;

// Wraps `text` as an AnalysisError that carries an Assembly unsupported error. The refusals of
// this file's handlers go through it, apart from the bad-reference refusal for a zero-length
// frame.
AnalysisError unsupported(std::string text) {
  return AnalysisError(AnalysisError::Assembly(brq_assembly::AssemblyError::unsupported(std::move(text))));
}

// Returns false at the first NaN or infinity in the array; an empty array counts as finite.
template <std::size_t N>
bool finite(const std::array<double, N>& values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}
// Folds isfinite over every argument. This lets scalar fields be checked together, as in
// finite(l.x1, l.x2).
template <typename... D>
bool finite(double first, D... rest) {
  return std::isfinite(first) && (std::isfinite(rest) && ...);
}

// Every number the load carries is finite (an absent support displacement counts as finite).
bool load_is_finite(const brq_model::Load& load) {
  return std::visit(
      [](const auto& l) {
        using T = std::decay_t<decltype(l)>;
        // The chain picks the fields of the visited alternative. The final else serves every
        // remaining alternative and assumes it has `force` and `at`.
        if constexpr (std::is_same_v<T, L::NodalForce>) return finite(l.values);
        else if constexpr (std::is_same_v<T, L::BarUniform>) return finite(l.w);
        else if constexpr (std::is_same_v<T, L::BarLinear>) return finite(l.w1) && finite(l.w2) && finite(l.x1, l.x2);
        else if constexpr (std::is_same_v<T, L::BarParabolic>) return finite(l.w0) && finite(l.wmid) && finite(l.w1);
        else if constexpr (std::is_same_v<T, L::ImposedStrain>) return finite(l.eps_x, l.kappa_x, l.kappa_y, l.kappa_z);
        else if constexpr (std::is_same_v<T, L::ImposedStrainLinear>) return finite(l.e1) && finite(l.e2) && finite(l.x1, l.x2);
        else if constexpr (std::is_same_v<T, L::ImposedStrainParabolic>) return finite(l.e0) && finite(l.emid) && finite(l.e1);
        else if constexpr (std::is_same_v<T, L::Dislocation>) return finite(l.jump) && finite(l.at);
        else if constexpr (std::is_same_v<T, L::ShearDislocation>) return finite(l.at, l.vy, l.vz);
        else if constexpr (std::is_same_v<T, L::SupportDisp>) {
          // Each displacement component is optional. An absent one imposes nothing, so only the
          // present ones must be finite.
          for (const auto& v : l.disp)
            if (v && !std::isfinite(*v)) return false;
          return true;
        } else if constexpr (std::is_same_v<T, L::Thermal>) return finite(l.dt, l.gy, l.gz);
        else if constexpr (std::is_same_v<T, L::SelfWeight>) return finite(l.gravity);
        else return finite(l.force) && finite(l.at);
      },
      load);
}

// Tests whether a bar record is free of force. -0.0 counts as zero because -0.0 == 0.0.
bool all_zero(const std::array<double, 12>& values) {
  for (double v : values)
    if (!(v == 0.0)) return false;  // a NaN is not zero
  return true;
}

// Formats ids, e.g. {4, 7} as "[4, 7]"; an empty vector gives "[]".
std::string bracketed(const std::vector<Id>& ids) {
  std::string out = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) out += (i ? ", " : "") + std::to_string(ids[i]);
  return out + "]";
}

// The end forces a removed bar exerted, as global nodal loads on the ends that stay in the
// structure (origin first).
void append_bar_release(const PhasingCtx& ctx, const brq_model::Bar& bar, const BarForces& record,
                        const std::set<Id>& remaining, std::vector<brq_model::Load>& out) {
  const bool soil = bar.soil.has_value() || !bar.soil_zones.empty();
  // There is nothing to release when the local end forces are all zero and, for a soil bar, the
  // local displacements are too. This return comes before the refusal below, so an unloaded
  // eccentric or soil bar is removed without error.
  if (all_zero(record.f_local) && (!soil || all_zero(record.d_local))) return;
  if (bar.ecc_or || bar.ecc_ex || soil) {
    throw unsupported("phasage Deactivate bar " + std::to_string(bar.id) +
                      ": the D-12 release of a bar with EXC eccentric links or Winkler soil is not implemented "
                      "(the rotation-only end-force transfer would be wrong) — keep the bar active or remove the "
                      "feature");
  }
  const auto& nodes = ctx.model().nodes;
  const auto& index = ctx.index().nodes;
  brq_elements::BarFrame frame;
  try {
    // The local frame comes from the model positions of both ends. A frame failure is reported as
    // a zero-length bad reference.
    frame = brq_elements::bar_frame(nodes[index.at(bar.n1)].pos, nodes[index.at(bar.n2)].pos, bar);
  } catch (const brq_elements::ElemError&) {
    throw AnalysisError(AnalysisError::Assembly(brq_assembly::AssemblyError::bad_reference(
        "release bar " + std::to_string(bar.id) + " local frame: ZeroLength")));
  }
  const Id ends[2] = {bar.n1, bar.n2};
  // f_local holds 12 entries: end 0 at 0..5 and end 1 at 6..11, each as a force triple then a
  // moment triple. Each triple is rotated to global by weighting the frame axes with its local
  // components; for example, the moment block of end 1 starts at 6·1 + 3·1 = 9.
  for (std::size_t end = 0; end < 2; ++end) {
    // An end outside the remaining structure gets no load.
    if (!remaining.contains(ends[end])) continue;
    brq_model::F6 global{};
    for (std::size_t block = 0; block < 2; ++block) {
      const double* local = &record.f_local[6 * end + 3 * block];
      for (std::size_t c = 0; c < 3; ++c)
        global[3 * block + c] = frame.x[c] * local[0] + frame.y[c] * local[1] + frame.z[c] * local[2];
    }
    // A vector that is all zero after rotation adds no load.
    bool any = false;
    for (double v : global) any = any || v != 0.0;
    if (any) out.push_back(L::NodalForce{ends[end], global});
  }
}

void refuse_unknown(const std::optional<std::string>& text) {
  if (text) throw unsupported("phasage " + *text);
}

}  // namespace

// Every id is checked before the state changes, so a bad id leaves the state untouched. The set of
// supported nodes is only built when supports are listed.
void activate(PhasingState& state, const PhasingCtx& ctx, const event::Activate& e) {
  refuse_unknown(unknown_bar(ctx.bar_positions(), "Activate", e.bars));
  if (!e.supports.empty()) refuse_unknown(unsupported_node(supported_nodes(ctx.model()), "Activate", e.supports));
  state.activate(ctx, e.bars, e.supports);
}

void deactivate(PhasingState& state, const PhasingCtx& ctx, const event::Deactivate& e) {
  refuse_unknown(unknown_bar(ctx.bar_positions(), "Deactivate", e.bars));
  std::vector<Id> removed;
  // erase returns 0 for a bar already inactive or listed twice. Such a bar is kept out of
  // `removed`, so it is released only once.
  for (const Id bar : e.bars)
    if (state.active_bars.erase(bar) != 0) removed.push_back(bar);
  std::vector<Id> carrying;
  // Hinges and section overrides belong to the bar being removed, so they are dropped with it.
  for (const Id bar : removed) {
    state.hinges.erase({bar, BarEnd::Origin});
    state.hinges.erase({bar, BarEnd::Extremity});
    state.section_overrides.erase(bar);
    const auto pos = ctx.bar_positions().find(bar);
    // A bar counts as force-carrying when any accumulated local end force is non-zero; a NaN also
    // counts as non-zero.
    if (pos != ctx.bar_positions().end() && !all_zero(state.acc.bar_forces[pos->second].f_local)) carrying.push_back(bar);
  }
  // Only the first invalidating event is kept as the ledger note.
  if (!state.ledgers.ledger_invalidated_by && !carrying.empty()) {
    state.ledgers.ledger_invalidated_by = "Deactivate of force-carrying bars " + bracketed(carrying) + " at date " +
                                          brq_model::num(state.date) +
                                          " (bar removal releases a mixed-origin locked-in state in one "
                                          "un-decomposable increment)";
  }

  // These nodes are collected before release_supports, which is given the active support set.
  std::vector<Id> released;
  for (const Id node : e.supports)
    if (state.active_supports.contains(node)) released.push_back(node);
  // Yields the nodal spring-back loads built from the reactions, together with the reaction
  // offsets of the released nodes.
  auto release = release_supports(e.supports, state.active_supports, ctx.index().nodes, state.acc.reactions);
  std::vector<brq_model::Load>& support_loads = release.first;
  const std::vector<std::size_t>& offsets = release.second;
  for (const Id node : released) state.support_overrides.erase(node);

  // A spring-back load is only taken by a node that stays in the structure; anywhere else it
  // would sit in an automatic clamp.
  const std::set<Id> remaining = state.active_structure_nodes(ctx);
  std::vector<brq_model::Load> loads;
  // Each support load is taken to be a NodalForce. Loads at nodes that have left the structure are
  // dropped.
  for (auto& load : support_loads)
    if (remaining.contains(std::get<L::NodalForce>(load).node)) loads.push_back(std::move(load));
  for (const Id bar : removed) {
    const auto pos = ctx.bar_positions().find(bar);
    if (pos == ctx.bar_positions().end()) continue;
    append_bar_release(ctx, ctx.model().bars[pos->second], state.acc.bar_forces[pos->second], remaining, loads);
  }

  // Clears the six reaction entries at each released offset, in the accumulated state and in the
  // three ledgers alike.
  const auto zero_released = [&] {
    for (const std::size_t offset : offsets)
      for (CaseResult* c : {&state.acc, &state.ledgers.s_g, &state.ledgers.s_po, &state.ledgers.s_dp})
        for (std::size_t k = 0; k < 6; ++k) c->reactions[offset + k] = 0.0;
  };
  // This first clearing runs even when no load follows, because the early return below skips the
  // second one.
  zero_released();
  if (!state.placements.empty()) {
    // Placements are keyed by node, and entries at nodes no longer in the structure are dropped.
    std::erase_if(state.placements, [&](const auto& entry) { return !remaining.contains(entry.first); });
  }
  // For example, every removed bar was unloaded and every released reaction was zero.
  if (loads.empty()) return;
  solve_into(state, ctx, state.ledgers.s_g, std::move(loads), "deactivate-release", Redistribution::Apply);
  // A released node left free reads the residual of the release solve as a reaction: rounding
  // noise where no support is any more.
  zero_released();
}

void charg(PhasingState& state, const PhasingCtx& ctx, const event::Charg& e) {
  for (std::size_t i = 0; i < e.loads.size(); ++i) {
    // The first non-finite load is reported by its index in the event, e.g. "Charg load 2 carries
    // a non-finite value".
    if (!load_is_finite(e.loads[i])) {
      throw unsupported("phasage Charg load " + std::to_string(i) + " carries a non-finite value");
    }
  }
  // Further checks on the loads run only once every value is known to be finite, and the solve
  // runs only after both passes.
  refuse_invalid_charg_loads(ctx, e.loads);
  solve_into(state, ctx, state.ledgers.s_g, e.loads, "charg", Redistribution::Apply);
  // A solve outside the linear regime leaves a note for this date.
  if (state.regime != AnalysisRegime::Linear) note_nonlinear_solve(state, "Charg", state.date);
}

}  // namespace brq_analysis::phasing::handlers
