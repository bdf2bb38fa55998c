// Displacements, reactions and bar records of one solved case.
#include "brq_analysis/static/case_recovery.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <variant>

#include "brq_analysis/results/bar_variation.hpp"
#include "brq_model/interrupt.hpp"

namespace brq_analysis {
namespace {

constexpr std::size_t kDofs = brq_assembly::kDofsPerNode;
// Bars recovered for one case before the next case of the block: their set-up records (a few kB
// each) stay in cache while every case of the block goes over them.
constexpr std::size_t kBarRun = 64;

// Support frame → global: u ← R6 · u on the node's six entries.
void rotate_node(const brq_assembly::Mat6& r, double* u) {
  std::array<double, 6> out{};
  for (std::size_t i = 0; i < 6; ++i)
    for (std::size_t j = 0; j < 6; ++j) out[i] += r[6 * i + j] * u[j];
  std::copy(out.begin(), out.end(), u);
}

brq_elements::Vec12 to_local(const brq_elements::Mat3& r, const brq_elements::Vec12& g) {
  return local_end_displacements(r, std::nullopt, g);
}

brq_elements::Vec12 to_global(const brq_elements::Mat3& r, const brq_elements::Vec12& l) {
  brq_elements::Vec12 out{};
  for (std::size_t block = 0; block < 4; ++block)
    for (std::size_t j = 0; j < 3; ++j)
      for (std::size_t i = 0; i < 3; ++i) out[3 * block + j] += r[3 * i + j] * l[3 * block + i];
  return out;
}

// Displacement field of the bed along the chord, per local axis x, y, z and the twist, as
// cubic coefficients in ξ: linear for u and θx, Hermite for v and w (the shapes of the bed's
// stiffness).
std::array<std::array<double, 4>, 4> chord_field(const brq_elements::Vec12& d, double L) {
  const auto hermite = [L](double t0, double r0, double t1, double r1) {
    return std::array<double, 4>{t0, L * r0, -3.0 * t0 - 2.0 * L * r0 + 3.0 * t1 - L * r1,
                                 2.0 * t0 + L * r0 - 2.0 * t1 + L * r1};
  };
  return {std::array<double, 4>{d[0], d[6] - d[0], 0.0, 0.0}, hermite(d[1], d[5], d[7], d[11]),
          hermite(d[2], -d[4], d[8], -d[10]), std::array<double, 4>{d[3], d[9] - d[3], 0.0, 0.0}};
}

// The bed's consistent end forces join the bar's end forces and its reaction, −k times the
// field, joins the local loads: one cubic load per zone. `chord` is the node displacements in
// local axes, on which the bed acts (neither condensed nor offset).
void add_soil_bed(BarEnds& ends, BarLoading& loads, const brq_assembly::BarKinematics& kin,
                  const brq_model::Bar& bar, const brq_elements::Vec12& chord) {
  const brq_elements::Vec12 f_soil =
      brq_elements::matvec12(brq_assembly::soil_stiffness(bar, kin.length), chord);
  for (std::size_t k = 0; k < 12; ++k) ends.f_local[k] += f_soil[k];
  const auto field = chord_field(chord, kin.length);
  const auto add_zone = [&](const brq_model::SoilProps& soil, double x0, double x1) {
    const double moduli[4] = {soil.kfx, soil.kfy, soil.kfz, soil.kmx};
    BarCubicLoad zone{x0 / kin.length, x1 / kin.length, {}};
    for (std::size_t axis = 0; axis < 4; ++axis)
      for (std::size_t k = 0; k < 4; ++k) zone.density[axis][k] = -moduli[axis] * field[axis][k];
    loads.local_loads.push_back(zone);
  };
  if (bar.soil_zones.empty()) {
    add_zone(*bar.soil, 0.0, kin.length);
    return;
  }
  // The zones as the bed's stiffness takes them: consecutive, cut to the bar.
  double start = 0.0;
  for (const brq_model::SoilZone& zone : bar.soil_zones) {
    const double x0 = std::clamp(start, 0.0, kin.length), x1 = std::clamp(zone.x_end, 0.0, kin.length);
    if (x0 < x1) add_zone(zone.soil, x0, x1);
    if (zone.x_end > start) start = zone.x_end;
  }
}

// A bar whose bed was condensed with its releases: the assembly gave the nodes the bed's share
// of the condensed matrix on the node displacements d; the bed itself pushes on the bar with the
// bed matrix on the recovered end displacements. The difference joins the bar's end forces, so
// that with the bed's end forces on the recovered ends they sum to the condensed matrix's, and
// the released ends carry nothing.
void move_condensed_bed(BarEndState& state, const brq_assembly::BarKinematics& kin, const brq_model::Bar& bar,
                        const brq_elements::Vec12& recovered) {
  const brq_elements::Mat12 bed = brq_assembly::soil_stiffness(bar, kin.length);
  const brq_elements::Vec12 at_nodes = brq_elements::matvec12(kin.releases.congruence12(bed), state.d_local);
  const brq_elements::Vec12 at_ends = brq_elements::matvec12(bed, recovered);
  brq_elements::Vec12 shift{};
  for (std::size_t k = 0; k < 12; ++k) {
    shift[k] = at_nodes[k] - at_ends[k];
    state.f_k[k] += shift[k];
  }
  const brq_elements::Vec12 global = to_global(kin.frame, shift);
  for (std::size_t k = 0; k < 12; ++k) state.nodal[k] += global[k];
}

bool has_axial_load(const BarLoading& forces) {
  const auto& p = forces.span_load[0];
  if (p[0] != 0.0 || p[1] != 0.0 || p[2] != 0.0) return true;
  return std::any_of(forces.local_loads.begin(), forces.local_loads.end(), [](const BarLocalLoad& load) {
    if (const auto* point = std::get_if<BarPointLoad>(&load)) return point->force[0] != 0.0;
    if (const auto* patch = std::get_if<BarPatchLoad>(&load)) return patch->w1[0] != 0.0 || patch->w2[0] != 0.0;
    const auto& x = std::get<BarCubicLoad>(load).density[0];
    return std::any_of(x.begin(), x.end(), [](double c) { return c != 0.0; });
  });
}

bool has_torque_load(const BarLoading& forces) {
  return std::any_of(forces.local_loads.begin(), forces.local_loads.end(), [](const BarLocalLoad& load) {
    const auto* cubic = std::get_if<BarCubicLoad>(&load);
    return cubic != nullptr && std::any_of(cubic->density[3].begin(), cubic->density[3].end(),
                                           [](double c) { return c != 0.0; });
  });
}

}  // namespace

std::vector<double> scatter_full_displacements(const brq_assembly::DofMap& dofs,
                                               const brq_assembly::NodeRotations& rotations,
                                               std::span<const double> solution,
                                               std::span<const Prescribed> prescribed) {
  std::vector<double> u(kDofs * dofs.n_nodes, 0.0);
  const std::size_t n = std::min(u.size(), dofs.map.size());
  for (std::size_t k = 0; k < n; ++k)
    if (const auto& eq = dofs.map[k]) u[k] = solution[*eq];
  for (const auto& [k, value] : prescribed) u.at(k) = value;
  const std::size_t nodes = std::min(rotations.size(), dofs.n_nodes);
  for (std::size_t p = 0; p < nodes; ++p)
    if (rotations[p]) rotate_node(*rotations[p], u.data() + kDofs * p);
  return u;
}

std::array<double, 6> node_displacements(const brq_assembly::DofMap& dofs,
                                         const brq_assembly::NodeRotations& rotations,
                                         std::span<const double> solution,
                                         std::span<const Prescribed> prescribed, std::size_t node) {
  std::array<double, 6> u{};
  const std::size_t first = kDofs * node;
  for (std::size_t c = 0; c < kDofs; ++c)
    if (const auto& eq = dofs.map.at(first + c)) u[c] = solution[*eq];
  for (const auto& [k, value] : prescribed)
    if (k >= first && k < first + kDofs) u[k - first] = value;
  if (node < rotations.size() && rotations[node]) rotate_node(*rotations[node], u.data());
  return u;
}

AppliedLoads applied_loads(std::span<const double> full) {
  AppliedLoads out;
  for (std::size_t k = 0; k < full.size(); ++k)
    if (std::bit_cast<std::uint64_t>(full[k]) != 0) out.emplace_back(k, full[k]);
  return out;
}

BarEndState recover_bar_forces(const brq_assembly::BarKinematics& bar, const brq_elements::Vec12& d) {
  BarEndState state;
  // Node displacements → bar-end displacements through the rigid offsets.
  state.d_local = local_end_displacements(bar.frame, bar.ecc, d);
  state.f_k = brq_elements::matvec12(*bar.k_local, state.d_local);
  const brq_elements::Vec12 global = to_global(bar.frame, state.f_k);
  state.nodal = bar.ecc ? brq_elements::end_to_node(*bar.ecc, global) : global;
  return state;
}

BarConstants bar_constants(const brq_assembly::BarKinematics& kin, const brq_model::Bar& bar) {
  return {bar.id,
          kin.length,
          kin.e * kin.iy,
          kin.e * kin.iz,
          kin.sy ? kin.g * *kin.sy : 0.0,
          kin.sz ? kin.g * *kin.sz : 0.0,
          varying_section(*kin.section, kin.e, kin.g)};
}

BarTable bar_table(const brq_model::Model& model, std::span<const brq_assembly::BarKinematics> bars) {
  BarTable table;
  table.reserve(bars.size());
  for (std::size_t b = 0; b < bars.size(); ++b) table.push_back(bar_constants(bars[b], model.bars.at(b)));
  return table;
}

BarPlacements bar_placements(std::span<const brq_assembly::BarKinematics> bars) {
  BarPlacements out;
  out.reserve(bars.size());
  for (const brq_assembly::BarKinematics& kin : bars)
    out.push_back({kin.node_or, kin.node_ex, kin.frame, kin.ecc, kin.releases.steps.empty()});
  return out;
}

bool fill_bar_case(const brq_assembly::BarKinematics& kin, const BarRecordInput& in, BarEnds& ends,
                   BarLoading& loading, brq_elements::Vec12& nodal) {
  BarEndState state = recover_bar_forces(kin, in.d);
  ends.d_local = kin.releases.steps.empty()
                     ? state.d_local
                     : kin.releases.recover(state.d_local, in.released ? *in.released : brq_elements::StepLoads{});
  const bool bed_at_release = brq_assembly::bed_condensed_with_releases(in.bar);
  if (bed_at_release) move_condensed_bed(state, kin, in.bar, ends.d_local);
  for (std::size_t k = 0; k < 12; ++k) ends.f_local[k] = state.f_k[k] - in.fixed_end[k];
  nodal = state.nodal;
  const bool soil = brq_assembly::has_soil(in.bar);
  if (in.span == nullptr && in.local == nullptr && in.imposed == nullptr && !soil) return false;
  if (in.span != nullptr) loading.span_load = *in.span;
  if (in.local != nullptr) loading.local_loads = *in.local;
  if (in.imposed != nullptr) loading.imposed = *in.imposed;
  // The bed follows the bar, so at a released end it turns with the bar end, not the node.
  if (soil) add_soil_bed(ends, loading, kin, in.bar, bed_at_release ? ends.d_local : to_local(kin.frame, in.d));
  if (has_axial_load(loading)) loading.ea = kin.e * kin.sx;
  if (has_torque_load(loading)) loading.gj = kin.g * kin.ix;
  return true;
}

BarRecord bar_record(const brq_assembly::BarKinematics& kin, const BarRecordInput& in) {
  BarEnds ends;
  BarLoading loading;
  BarRecord record;
  const bool loaded = fill_bar_case(kin, in, ends, loading, record.nodal);
  record.forces = bar_forces_of(bar_constants(kin, in.bar), ends, loaded ? &loading : nullptr);
  return record;
}

namespace {

void prefetch_range(const void* first, const void* end) {
  for (const char* p = static_cast<const char*>(first); p < static_cast<const char*>(end); p += 64)
    __builtin_prefetch(p);
}

// The bars' set-up records are far larger than the caches and each is read once per block of
// cases: fetch what the recovery reads of the next bar while this one is being recovered, so
// that it does not wait on memory.
void prefetch_bar(const brq_assembly::BarKinematics& kin, const brq_model::Bar& bar) {
  prefetch_range(&kin, &kin + 1);
  prefetch_range(kin.k_local.get(), kin.k_local.get() + 1);
  prefetch_range(&bar, &bar + 1);
}

// The entry of bar position `b` in a list by ascending position, null when it has none; `next`
// walks the list with ascending b.
template <typename T>
const T* entry_of_bar(const std::vector<std::pair<std::size_t, T>>& list, std::size_t& next, std::size_t b) {
  while (next < list.size() && list[next].first < b) ++next;
  return next < list.size() && list[next].first == b ? &list[next].second : nullptr;
}

// What one case of a block carries from bar to bar.
struct CaseInBlock {
  CaseResult result;
  std::vector<BarEnds> ends;        // one per bar, in bar order (not in the placed form)
  std::vector<EndForces> forces;    // the placed form: one per bar, in bar order
  KeptEndDisplacements kept;        // the placed form: those of the released bars
  std::vector<BarLoading> loading;  // the loaded bars', in bar order
  BarLoading scratch;               // the loads of the bar being recovered
  // The loaded bars' entries, walked with the bars: the first entry not yet behind the walk.
  SpanLoads spans;
  std::size_t next_span = 0;
  LocalLoads locals;
  std::size_t next_local = 0;
  ImposedLoads imposed;
  std::size_t next_imposed = 0;
  std::vector<BarFixedEnd>::const_iterator next_fixed_end, fixed_end_end;
  std::vector<brq_assembly::ReleasedLoad>::const_iterator next_released, released_end;
  std::vector<double> acc;  // Σ bar end forces on the nodes, global axes
  // The first bar whose end forces are not finite, seen while they are in cache; the bar count
  // when there is none so far.
  std::size_t overflowed_bar = 0;
};

CaseInBlock start_case(const RecoveryBatch& batch, std::size_t a) {
  static const std::vector<brq_assembly::ReleasedLoad> kNone;
  const StaticPipeline& pipe = batch.pipeline;
  CaseInBlock c;
  c.result.u_full = batch.u_full != nullptr
                        ? std::move(batch.u_full->at(a))
                        : scatter_full_displacements(pipe.dofs, pipe.rotations, batch.u.column(a),
                                                     batch.loads.prescribed.at(a));
  const std::size_t bar_count = batch.model.bars.size();
  c.spans = span_load_polynomials(bar_count, pipe.bars, batch.cases[a].loads, batch.maps);
  c.locals = bar_local_loads(bar_count, batch.cases[a].loads, batch.maps);
  c.imposed = bar_imposed_deformations(bar_count, pipe.bars, batch.cases[a].loads, batch.maps);
  const std::vector<BarFixedEnd>& fixed_end = batch.loads.bar_equiv.at(a);
  c.next_fixed_end = fixed_end.begin();
  c.fixed_end_end = fixed_end.end();
  // Ascending bar positions, walked with the bars.
  const auto& released = a < batch.loads.released_loads.size() ? batch.loads.released_loads[a] : kNone;
  c.next_released = released.begin();
  c.released_end = released.end();
  c.acc.assign(c.result.u_full.size(), 0.0);
  c.overflowed_bar = pipe.bars.size();
  if (batch.placements == nullptr) {
    c.ends.reserve(pipe.bars.size());
    return c;
  }
  if (batch.records != nullptr && a < batch.records->size()) {
    c.forces = std::move((*batch.records)[a]);
    c.forces.clear();
  }
  c.forces.reserve(pipe.bars.size());
  return c;
}

void add_bar(CaseInBlock& c, const RecoveryBatch& batch, std::size_t b) {
  const brq_assembly::BarKinematics& bar = batch.pipeline.bars[b];
  const std::size_t o = kDofs * bar.node_or, e = kDofs * bar.node_ex;
  BarRecordInput in{batch.model.bars.at(b), {}, {}};
  while (c.next_fixed_end != c.fixed_end_end && c.next_fixed_end->bar < b) ++c.next_fixed_end;
  if (c.next_fixed_end != c.fixed_end_end && c.next_fixed_end->bar == b) in.fixed_end = c.next_fixed_end->forces;
  for (std::size_t k = 0; k < kDofs; ++k) {
    in.d[k] = c.result.u_full.at(o + k);
    in.d[kDofs + k] = c.result.u_full.at(e + k);
  }
  while (c.next_released != c.released_end && c.next_released->bar < b) ++c.next_released;
  if (c.next_released != c.released_end && c.next_released->bar == b) in.released = &c.next_released->step_loads;
  in.span = entry_of_bar(c.spans, c.next_span, b);
  in.local = entry_of_bar(c.locals, c.next_local, b);
  in.imposed = entry_of_bar(c.imposed, c.next_imposed, b);
  // Written straight into the case's end-state array, which was reserved for every bar; in the
  // placed form the end displacements are kept only where the nodes' do not give them.
  brq_elements::Vec12 nodal;
  BarEnds placed;
  const bool loaded = fill_bar_case(bar, in, batch.placements ? placed : c.ends.emplace_back(), c.scratch, nodal);
  if (batch.placements) {
    c.forces.push_back(placed.f_local);
    if (!(*batch.placements)[b].from_nodes) c.kept.emplace_back(b, placed.d_local);
  }
  const EndForces& f = batch.placements ? placed.f_local : c.ends.back().f_local;
  const auto finite = [](double x) { return std::isfinite(x); };
  // A density that varies along the bar past the largest double (from 1e308 to −1e308) has end
  // forces that may fit but no polynomial to read it by.
  const bool span_fits =
      in.span == nullptr || std::all_of(in.span->begin(), in.span->end(),
                                        [&](const auto& axis) { return std::all_of(axis.begin(), axis.end(), finite); });
  if (c.overflowed_bar > b && !(std::all_of(f.begin(), f.end(), finite) && span_fits)) c.overflowed_bar = b;
  if (loaded) {
    c.scratch.position = b;
    c.loading.push_back(std::move(c.scratch));
    c.scratch = BarLoading{};
  }
  for (std::size_t k = 0; k < kDofs; ++k) {
    c.acc[o + k] += nodal[k];
    c.acc[e + k] += nodal[kDofs + k];
  }
}

// Σ bar end forces − applied load = the force supports, springs and soil put on each node.
CaseResult finish_case(CaseInBlock& c, const RecoveryBatch& batch, const std::shared_ptr<const BarTable>& table,
                       std::size_t a) {
  if (batch.placements)
    c.result.bar_forces = BarRecords(table, std::move(c.forces), batch.placements, c.result.u_full,
                                     std::move(c.kept), std::move(c.loading));
  else
    c.result.bar_forces = BarRecords(table, std::move(c.ends), std::move(c.loading));
  if (batch.applied != nullptr) {
    for (const auto& [k, value] : batch.applied->at(a))
      if (k < c.acc.size()) c.acc[k] -= value;
  } else {
    const std::vector<double>& full = batch.loads.full.at(a);
    const std::size_t n = std::min(c.acc.size(), full.size());
    for (std::size_t k = 0; k < n; ++k) c.acc[k] -= full[k];
  }
  c.result.reactions = std::move(c.acc);
  c.result.case_id = batch.cases[a].id;
  c.result.non_superposable = false;
  return std::move(c.result);
}

}  // namespace

std::vector<CaseResult> recover_case_block(const RecoveryBatch& batch, std::size_t first, std::size_t count,
                                           std::vector<std::size_t>* overflowed_bars) {
  std::vector<CaseInBlock> block;
  block.reserve(count);
  for (std::size_t a = first; a < first + count; ++a) block.push_back(start_case(batch, a));
  // A run of bars at a time, each case in turn over the run: the run's set-up records are read
  // from memory once for the whole block and stay in cache for the other cases, and each case
  // walks its own vectors in one stream.
  const auto& bars = batch.pipeline.bars;
  for (std::size_t first_bar = 0; first_bar < bars.size(); first_bar += kBarRun) {
    brq_model::check_interrupt();  // a run takes tens of microseconds per case
    const std::size_t end_bar = std::min(bars.size(), first_bar + kBarRun);
    for (std::size_t k = 0; k < block.size(); ++k) {
      for (std::size_t b = first_bar; b < end_bar; ++b) {
        if (k == 0 && b + 1 < bars.size() && b + 1 < batch.model.bars.size())
          prefetch_bar(bars[b + 1], batch.model.bars[b + 1]);
        add_bar(block[k], batch, b);
      }
    }
  }
  const std::shared_ptr<const BarTable> table =
      batch.table ? batch.table : std::make_shared<const BarTable>(bar_table(batch.model, bars));
  if (overflowed_bars != nullptr) {
    overflowed_bars->clear();
    for (const CaseInBlock& c : block) overflowed_bars->push_back(c.overflowed_bar);
  }
  std::vector<CaseResult> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) out.push_back(finish_case(block[i], batch, table, first + i));
  return out;
}

CaseResult recover_case(const RecoveryBatch& batch, std::size_t a) {
  return std::move(recover_case_block(batch, a, 1).front());
}

}  // namespace brq_analysis
