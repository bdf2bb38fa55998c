// The staging run's solve context: working model of the active substructure, the one-slot cache
// of its prepared pipeline, and the linear increment mapped back onto the whole model.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/phasing/increment_context.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_elements/frame.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/validate.hpp"
#include "model_error_guard.hpp"

namespace brq_analysis::phasing {

namespace {

// Finite values return at once. A NaN or infinite strain component throws an unsupported-assembly
// error that names the bar and the day interval t_a to t_b.
void refuse_non_finite_strain(brq_model::Id bar, double value, double t_a, double t_b) {
  if (std::isfinite(value)) return;
  throw AnalysisError(AnalysisError::Assembly(brq_assembly::AssemblyError::unsupported(
      "phasing creep from day " + brq_model::num(t_a) + " to day " + brq_model::num(t_b) +
      " is not finite on bar " + std::to_string(bar) +
      " — the concrete law has no creep coefficient for a load applied at that age (the B3 and "
      "high-performance laws have none at day 0, nor Ec2Bhp2 up to day jb); start the clock later")));
}

// Holds the cache cell for the span of one solve; taking it twice is a programming fault.
class CellGuard {
 public:
  // Taking the cell while the flag is already set throws logic_error. The destructor clears the
  // flag on every exit, exceptions included, so a failed solve does not leave the cell held. The
  // guard keeps a reference to the flag and must not outlive it.
  explicit CellGuard(bool& taken) : taken_(taken) {
    if (taken_) throw std::logic_error("phasing: substructure cache taken twice");
    taken_ = true;
  }
  ~CellGuard() { taken_ = false; }
  CellGuard(const CellGuard&) = delete;
  CellGuard& operator=(const CellGuard&) = delete;

 private:
  bool& taken_;
};

}  // namespace

// Copies each part of the active view into the key, keeping the view's iteration order. Closed
// hinges are left out, so two views that differ only in closed hinges produce equal keys and share
// the cached pipeline.
ActiveSetKey ActiveSetKey::of(const ActiveView& view) {
  ActiveSetKey key;
  key.bars.assign(view.bars.begin(), view.bars.end());
  key.supports.assign(view.supports.begin(), view.supports.end());
  key.support_overrides.assign(view.support_overrides.begin(), view.support_overrides.end());
  for (const auto& hinge : view.hinges)
    if (!hinge.closed) key.open_hinges.push_back(hinge);
  key.section_overrides.assign(view.section_overrides.begin(), view.section_overrides.end());
  key.cables.assign(view.cables.begin(), view.cables.end());
  return key;
}

void refuse_non_finite_date(double date) {
  if (std::isfinite(date)) return;
  throw AnalysisError(AnalysisError::Assembly(brq_assembly::AssemblyError::unsupported(
      "phasing date " + brq_model::num(date) +
      " is not a finite number of days — creep and shrinkage cannot be evaluated there")));
}

// Only parabolic imposed-strain loads are inspected; every other load variant is skipped. Each
// component of the three points e0, emid and e1 must be finite.
void refuse_non_finite_creep(std::span<const brq_model::Load> loads, double t_a, double t_b) {
  for (const brq_model::Load& load : loads) {
    const auto* strain = std::get_if<brq_model::load::ImposedStrainParabolic>(&load);
    if (!strain) continue;
    for (const auto* point : {&strain->e0, &strain->emid, &strain->e1})
      for (const double value : *point) refuse_non_finite_strain(strain->bar, value, t_a, t_b);
  }
}

PhasingCtx PhasingCtx::create(std::shared_ptr<const brq_model::Model> model,
                              std::shared_ptr<const brq_model::creep::TimeDependentConcrete> law,
                              double t0) {
  PhasingCtx ctx;
  ctx.index_ = validate_for_analysis(*model);
  refuse_non_finite_date(t0);
  const auto& m = *model;
  for (std::size_t i = 0; i < m.bars.size(); ++i) ctx.bar_pos_.emplace(m.bars[i].id, i);
  for (std::size_t i = 0; i < m.cable_elements.size(); ++i) ctx.cable_pos_.emplace(m.cable_elements[i].id, i);
  ctx.rig_ = bar_rigidities(m, ctx.index_);
  for (const auto& bar : m.bars) {
    const auto mat = ctx.index_.materials.find(bar.material);
    if (mat == ctx.index_.materials.end()) {
      throw AnalysisError(AnalysisError::Assembly(brq_assembly::AssemblyError::bad_reference(
          "phasing: bar " + std::to_string(bar.id) + " material")));
    }
    ctx.e_.push_back(m.materials[mat->second].e);
    ctx.length_.push_back(brq_elements::bar_length(m.nodes[ctx.index_.nodes.at(bar.n1)].pos,
                                                   m.nodes[ctx.index_.nodes.at(bar.n2)].pos, bar));
  }
  // The shared pointer is moved only after the loop, because m and the bars read above refer to
  // the model it owns.
  ctx.model_ = std::move(model);
  ctx.law_ = std::move(law);
  ctx.t0_ = t0;
  return ctx;
}

// Produces a record for every model bar, in model order, with length_ filled in. The f_local and
// d_local arrays are copied only for positions that the given vectors cover, so shorter or empty
// vectors leave the remaining records default-constructed. The case id -1 and the non-superposable
// flag mark the result as a staged increment.
CaseResult PhasingCtx::full_layout_case(std::vector<double> u_full, std::vector<double> reactions,
                                        std::vector<std::array<double, 12>> f_local,
                                        std::vector<std::array<double, 12>> d_local) const {
  CaseResult out;
  out.u_full = std::move(u_full);
  out.reactions = std::move(reactions);
  out.case_id = -1;
  out.non_superposable = true;
  const auto& bars = model_->bars;
  out.bar_forces.resize(bars.size());
  for (std::size_t b = 0; b < bars.size(); ++b) {
    BarForces& rec = out.bar_forces[b];
    rec.bar = bars[b].id;
    rec.length = length_[b];
    if (b < f_local.size()) rec.f_local = f_local[b];
    if (b < d_local.size()) rec.d_local = d_local[b];
  }
  return out;
}

CaseResult PhasingCtx::zero_increment() const {
  // There are six DOFs per node, so a 10-node model gives 60 displacement entries and 60 reaction
  // entries.
  const std::size_t n = 6 * model_->nodes.size();
  const std::size_t b = model_->bars.size();
  return full_layout_case(std::vector<double>(n, 0.0), std::vector<double>(n, 0.0),
                          std::vector<std::array<double, 12>>(b), std::vector<std::array<double, 12>>(b));
}

PhasingCtx::WorkingModel PhasingCtx::working_model_of(const ActiveView& view) const {
  WorkingModel out{active_working_model(*model_, view.bars, view.supports, view.hinges), false};
  // The kept supports come first, the automatic clamps after them; an override of a support that
  // is not active must not free a clamped node.
  const auto kept = std::count_if(model_->supports.begin(), model_->supports.end(),
                                  [&](const brq_model::Support& s) { return view.supports.contains(s.node); });
  // The overrides see only the leading span of kept supports, which is the number of model
  // supports whose node is active. The automatic clamps after that span cannot be freed by an
  // override.
  out.overridden = apply_support_overrides(
      std::span(out.model.supports).first(static_cast<std::size_t>(kept)), view.support_overrides);
  for (auto& bar : out.model.bars) {
    const auto it = view.section_overrides.find(bar.id);
    // An override equal to the bar's current section is skipped, so it does not mark the working
    // model as overridden.
    if (it == view.section_overrides.end() || it->second == bar.section) continue;
    bar.section = it->second;
    out.overridden = true;
  }
  return out;
}

// One-slot cache: when the key matches, the stored pipeline is returned. Otherwise the stored
// pipeline is rebuilt and replaced, which invalidates references handed out earlier.
const SubstructureCache& PhasingCtx::prepared(const ActiveView& view) const {
  ActiveSetKey key = ActiveSetKey::of(view);
  if (cache_ && cache_->key == key) return *cache_;
  WorkingModel reduced = working_model_of(view);
  brq_model::Model& working = reduced.model;
  const bool changed = reduced.overridden;
  // An overridden working model gets full validation. An unchanged one gets only an index and a
  // check for translational restraint. Both paths run inside as_model_error.
  brq_model::Index index = as_model_error([&] {
    if (changed) return brq_model::validate(working);
    brq_model::Index built = brq_model::build_index(working);
    brq_model::check_translational_restraint(working);
    return built;
  });
  StaticPipeline pipeline = StaticPipeline::build_prevalidated(working, index);
  cache_ = std::make_unique<SubstructureCache>(SubstructureCache{
      std::move(key), std::move(working), std::move(pipeline), std::move(index)});
  return *cache_;
}

// Loads are guarded before anything else. Cables take their own solve path. Empty loads, or a view
// with no active model bar, return a zero increment without touching the cache.
CaseResult PhasingCtx::solve_increment(const ActiveView& view, std::span<const double> acc_u,
                                       std::vector<brq_model::Load> loads) const {
  guard_increment_loads(view, *model_, loads);
  if (!view.cables.empty()) {
    const std::vector<cable_increment::CableSpec> specs = cable_specs(view.cables, {}, {});
    return solve_increment_cables(view, acc_u, std::move(loads), specs);
  }
  if (loads.empty()) return zero_increment();
  const bool any_bar = std::any_of(model_->bars.begin(), model_->bars.end(),
                                   [&](const brq_model::Bar& b) { return view.bars.contains(b.id); });
  if (!any_bar) return zero_increment();

  // The guard is held across both prepared and the solve, so the cache entry that the reference
  // points to cannot be replaced mid-solve. Re-entering this method during that span throws.
  CellGuard hold(cache_taken_);
  const SubstructureCache& cache = prepared(view);
  const brq_model::LoadCase load_case{-1, std::nullopt, std::move(loads)};
  as_model_error([&] {
    brq_model::validate_load_case(cache.working, cache.index, load_case);
    return 0;
  });
  std::vector<CaseResult> solved =
      cache.pipeline.solve_cases_prepared(cache.working, std::span(&load_case, 1));
  // A single load case goes in, so the single result comes out at front().
  return full_layout_of(solved.front());
}

// Entries beyond the solved vectors stay zero, and solved entries beyond the full layout are
// dropped. For example, a 40-entry substructure result placed in a 60-entry layout fills entries
// 0–39.
CaseResult PhasingCtx::full_layout_of(const CaseResult& solved) const {
  const std::size_t n = 6 * model_->nodes.size();
  std::vector<double> u(n, 0.0), r(n, 0.0);
  std::copy_n(solved.u_full.begin(), std::min(n, solved.u_full.size()), u.begin());
  std::copy_n(solved.reactions.begin(), std::min(n, solved.reactions.size()), r.begin());
  CaseResult out = full_layout_case(std::move(u), std::move(r), {}, {});
  // Each solved record, assembled once, joins its bar: the end state and the loads along the bar
  // (forces read them between the ends), and the rigidities the increment was solved with, the
  // section along a bar where it varies and the strains imposed between the ends (the deflection
  // along the bar needs them).
  for (BarForces rec : solved.bar_forces) {
    const auto it = bar_pos_.find(rec.bar);
    if (it == bar_pos_.end()) continue;
    BarForces& bar = out.bar_forces[it->second];
    for (std::size_t k = 0; k < 12; ++k) {
      bar.f_local[k] += rec.f_local[k];
      bar.d_local[k] += rec.d_local[k];
    }
    for (std::size_t axis = 0; axis < 3; ++axis)
      for (std::size_t k = 0; k < 3; ++k) bar.span_load[axis][k] += rec.span_load[axis][k];
    bar.local_loads.insert(bar.local_loads.end(), std::make_move_iterator(rec.local_loads.begin()),
                           std::make_move_iterator(rec.local_loads.end()));
    bar.imposed.insert(bar.imposed.end(), std::make_move_iterator(rec.imposed.begin()),
                       std::make_move_iterator(rec.imposed.end()));
    // The rigidities are overwritten, so a later record for the same bar wins. EA and GJ are
    // replaced only when the solved record carries them.
    bar.eiy = rec.eiy;
    bar.eiz = rec.eiz;
    bar.gasy = rec.gasy;
    bar.gasz = rec.gasz;
    bar.varying = std::move(rec.varying);
    if (rec.ea) bar.ea = rec.ea;
    if (rec.gj) bar.gj = rec.gj;
  }
  return out;
}

}  // namespace brq_analysis::phasing
