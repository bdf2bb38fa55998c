// The solve context of a staging run: the active substructure's working model, one cached
// prepared pipeline while the active set does not change, and the linear increment solved on it
// and mapped back onto the layout of the whole model.
//
// Call order: PhasingCtx::create → solve_increment per load event → accumulate into the state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "brq_analysis/cable_increment/cable_increment.hpp"
#include "brq_analysis/phasing/creep_kernel.hpp"
#include "brq_analysis/phasing/regime.hpp"
#include "brq_analysis/results/bar_end.hpp"
#include "brq_analysis/results/case_result.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_model/concrete.hpp"
#include "brq_model/model.hpp"

namespace brq_analysis::phasing {

using brq_model::Id;

// A phase hinge: the rotations it releases at one end of a bar until it is closed.
struct HingeEntry {
  Id bar = 0;
  bool ry = false;
  bool rz = false;
  BarEnd end = BarEnd::Origin;
  bool closed = false;
  friend bool operator==(const HingeEntry&, const HingeEntry&) = default;
};

// What an increment reads of the staging state.
struct ActiveView {
  const std::set<Id>& bars;                          // active bar ids
  const std::set<Id>& supports;                      // node ids of the active supports
  const std::map<Id, brq_model::Support>& support_overrides;  // node id → replacement record
  const std::vector<HingeEntry>& hinges;             // the hinge ledger, ledger order
  const std::map<Id, Id>& section_overrides;         // bar id → section id
  const std::map<Id, double>& cables;                // active cable id → current L0
};

// Everything that shapes the working model, as sorted sequences; L0 compares by floating
// equality, so a NaN never matches.
struct ActiveSetKey {
  std::vector<Id> bars;
  std::vector<Id> supports;
  std::vector<std::pair<Id, brq_model::Support>> support_overrides;
  std::vector<HingeEntry> open_hinges;
  std::vector<std::pair<Id, Id>> section_overrides;
  std::vector<std::pair<Id, double>> cables;
  friend bool operator==(const ActiveSetKey&, const ActiveSetKey&) = default;

  static ActiveSetKey of(const ActiveView& view);
};

struct SubstructureCache {
  ActiveSetKey key;
  brq_model::Model working;
  StaticPipeline pipeline;
  brq_model::Index index;
};

// Per bar, in model bar order: [E·A, E·Iy, E·Iz] with the section's properties at mid-length.
// A missing material or section is an Assembly error "bad reference: phasing: bar {} material"
// (or "section").
std::vector<std::array<double, 3>> bar_rigidities(const brq_model::Model& model,
                                                  const brq_model::Index& index);

// The model reduced to the active bars and supports, without load cases or cable elements, with
// the open hinges' releases added and every node left unreached clamped (Rigid, all blocked),
// those clamps appended in node order.
brq_model::Model active_working_model(const brq_model::Model& model, const std::set<Id>& active_bars,
                                      const std::set<Id>& active_supports,
                                      std::span<const HingeEntry> hinges);

// Replaces each support whose node has an override by the override's record; true when any was.
// Pass the active supports only: the automatic clamps of unreached nodes are never replaced.
bool apply_support_overrides(std::span<brq_model::Support> supports,
                             const std::map<Id, brq_model::Support>& overrides);

class PhasingCtx {
 public:
  // Validates the model ("model error: {}"), refuses a non-finite t0, and fills the per-bar
  // rigidities, moduli and chord lengths. Throws AnalysisError.
  static PhasingCtx create(std::shared_ptr<const brq_model::Model> model,
                           std::shared_ptr<const brq_model::creep::TimeDependentConcrete> law,
                           double t0);

  // One linear increment on the active substructure. Refuses a load on an inactive bar and a
  // load on a node the active structure does not reach, before anything else; reuses the cached
  // pipeline when the view's key matches. `acc_u` is read only by the cable path.
  // With active cables the whole increment goes through solve_increment_cables instead.
  CaseResult solve_increment(const ActiveView& view, std::span<const double> acc_u,
                             std::vector<brq_model::Load> loads) const;

  // One increment under the second_order or corotational regime about the accumulated state
  // `acc` (full layout). Refuses the loads the linear increment refuses and any active cable
  // element, even with no loads. Nothing is cached between calls.
  //
  // second_order iterates [K_e − KG(N_acc + N(Δu))]·Δu = F on one symbolic analysis of the
  // tangent; corotational runs the co-rotational Newton on the working model moved to the
  // accumulated translations, where it starts stress-free: the accumulated forces neither
  // stiffen nor soften it. Throws AnalysisError.
  CaseResult solve_increment_gnl(const ActiveView& view, const CaseResult& acc, AnalysisRegime regime,
                                 std::vector<brq_model::Load> loads) const;

  // The active substructure every increment solves on: active_working_model with the
  // active supports' overrides and the section overrides applied; `overridden` when either
  // changed it.
  struct WorkingModel {
    brq_model::Model model;
    bool overridden = false;
  };
  WorkingModel working_model_of(const ActiveView& view) const;

  // A solved case of the working model mapped onto the whole model: displacements and reactions
  // by node position, bar records by bar id (their loads, imposed deformations, rigidities and
  // section along the bar kept), ids unknown to the model skipped.
  CaseResult full_layout_of(const CaseResult& solved) const;

  // The cables taking part in an increment, in model cable order: each active one with its
  // current length as baseline and the length `orders` gives it (else the same), then each one
  // `activated` now at its model length without baseline. Others take no part.
  std::vector<cable_increment::CableSpec> cable_specs(const std::map<Id, double>& active,
                                                      std::span<const Id> activated,
                                                      const std::map<Id, double>& orders) const;
  // One coupled cable+frame increment about the accumulated displacements `acc_u` (six per
  // node), in full layout. Refuses an anchor the active structure does not carry before anything
  // is solved; an increment without loads whose cables keep their lengths is zero without a
  // solve. Never reads or replaces the substructure cache. Throws AnalysisError.
  CaseResult solve_increment_cables(const ActiveView& view, std::span<const double> acc_u,
                                    std::vector<brq_model::Load> loads,
                                    std::span<const cable_increment::CableSpec> specs) const;

  CaseResult zero_increment() const;
  // Wraps full-layout vectors into an increment record; bar ids and lengths come from the model,
  // the end state of a bar beyond the given lists is zero.
  CaseResult full_layout_case(std::vector<double> u_full, std::vector<double> reactions,
                              std::vector<std::array<double, 12>> f_local,
                              std::vector<std::array<double, 12>> d_local) const;

  const brq_model::Model& model() const { return *model_; }
  // The shared model and law, for building a sibling context on them.
  const std::shared_ptr<const brq_model::Model>& shared_model() const { return model_; }
  const std::shared_ptr<const brq_model::creep::TimeDependentConcrete>& shared_law() const { return law_; }
  const brq_model::creep::TimeDependentConcrete& law() const { return *law_; }
  const brq_model::Index& index() const { return index_; }
  // one_shot after create; the run driver sets the kernel it was asked for.
  const CreepKernel& kernel() const { return kernel_; }
  void set_kernel(CreepKernel kernel) { kernel_ = std::move(kernel); }
  double t0() const { return t0_; }
  const std::unordered_map<Id, std::size_t>& bar_positions() const { return bar_pos_; }
  const std::unordered_map<Id, std::size_t>& cable_positions() const { return cable_pos_; }
  std::span<const std::array<double, 3>> rigidities() const { return rig_; }
  std::span<const double> moduli() const { return e_; }
  std::span<const double> chord_lengths() const { return length_; }
  // The cached substructure, null before the first solving increment.
  const SubstructureCache* cache() const { return cache_.get(); }
  // Fingerprints of the model and of the law, computed once on first use.
  std::uint64_t model_fingerprint() const;
  std::uint64_t concrete_fingerprint() const;

 private:
  PhasingCtx() = default;
  const SubstructureCache& prepared(const ActiveView& view) const;

  std::shared_ptr<const brq_model::Model> model_;
  std::shared_ptr<const brq_model::creep::TimeDependentConcrete> law_;
  CreepKernel kernel_ = OneShotKernel{};
  brq_model::Index index_;
  std::unordered_map<Id, std::size_t> bar_pos_;
  std::unordered_map<Id, std::size_t> cable_pos_;
  std::vector<std::array<double, 3>> rig_;
  std::vector<double> e_;
  std::vector<double> length_;
  double t0_ = 0.0;
  mutable std::unique_ptr<SubstructureCache> cache_;
  mutable bool cache_taken_ = false;  // the cell is held exclusively during a solve
  mutable std::optional<std::uint64_t> model_fp_;
  mutable std::optional<std::uint64_t> law_fp_;
};

// The loads an increment may not take: a bar load on an inactive bar (PhasageInactiveLoadBar), or
// a nodal force or given support displacement on a node no active bar or support reaches
// (Assembly, unsupported); the first offending load in list order.
void guard_increment_loads(const ActiveView& view, const brq_model::Model& model,
                           std::span<const brq_model::Load> loads);

// The loads of a Charg event are no load case, so model validation never sees them: each one is
// held to the checks a load case's loads pass (ids that exist, abscissae in [0, 1] and in order).
// Throws AnalysisError (Assembly, unsupported) naming the event and the load's position.
void refuse_invalid_charg_loads(const PhasingCtx& ctx, std::span<const brq_model::Load> loads);

// Refuses a non-finite date (days) of the staging clock or of a creep phasing: Assembly,
// unsupported "phasing date {} is not a finite number of days — …".
void refuse_non_finite_date(double date);

// Refuses creep of a window [t_a, t_b] that the concrete law cannot evaluate (a load applied at
// an age where its creep coefficient is infinite or NaN): the first imposed creep strain that is
// not finite ends the event with Assembly, unsupported "phasing creep from day {} to day {} is not
// finite on bar {} — …" instead of reaching the solver as a false mechanism.
void refuse_non_finite_creep(std::span<const brq_model::Load> loads, double t_a, double t_b);

// acc += inc over displacements, reactions, end forces and displacements and the bars' loads and
// imposed deformations; a bar the increment solved takes its rigidities and its section along it.
void accumulate(CaseResult& acc, const CaseResult& inc);
// accumulate onto a state of finite values, refusing a sum that left the finite range (each
// increment is finite, their sum need not be): AnalysisError (Assembly, overflow) "{increment}:
// summed onto {onto}, the … passes the largest finite number", naming the first such value — a
// displacement or a reaction with its node id (from `model`), else the bar and the member of its
// record. `acc` is then partly summed: drop it.
void accumulate_finite(CaseResult& acc, const CaseResult& inc, const brq_model::Model& model,
                       std::string_view increment, std::string_view onto);
// An increment of a staging run as its refusals name it: "phasage {class} increment at day {date}".
std::string staged_increment_name(std::string_view increment_class, double date);
// case ×= factor, the bars' loads and imposed deformations included.
void scale_case(CaseResult& c, double factor);

}  // namespace brq_analysis::phasing
