/*
 * Checks a tuning request and resolves it against the model before either tuning path runs.
 * solve_reglage first validates the options and counts, each unknown's weight and bounds, and the
 * weight spread for the chosen norm, then refuses unilateral supports. Next it validates the model
 * and builds its DOF map, rethrowing their errors as Linear. Unknowns then become positions in the
 * model, and targets become goals with scales plus the positions of their observables; equality
 * targets may not outnumber the unknowns. Every failure throws a ReglageError through fail, and a
 * model with cable elements takes the cable path, otherwise the linear path.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "brq_analysis/reglage/reglage.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_assembly/dof_map.hpp"
#include "brq_assembly/node_rotations.hpp"
#include "brq_model/number_text.hpp"

namespace brq_analysis::reglage {
namespace {

using E = ReglageError;
using Id = brq_model::Id;

[[noreturn]] void fail(E::Payload p) { throw E(std::move(p)); }

bool finite_positive(double v) { return std::isfinite(v) && v > 0.0; }

void check_options(const ReglageOptions& o) {
  if (o.max_outer == 0) fail(E::BadOptions{"max_outer must be >= 1"});
  if (!finite_positive(o.tol_drift_rel)) fail(E::BadOptions{"tol_drift_rel must be finite and > 0"});
  if (!finite_positive(o.tol_feas_rel)) fail(E::BadOptions{"tol_feas_rel must be finite and > 0"});
  // The negated form also refuses NaN, which fails every compare; 0 and 1 themselves are refused.
  if (!(std::isfinite(o.svd_rank_tol) && o.svd_rank_tol > 0.0 && o.svd_rank_tol < 1.0)) {
    fail(E::BadOptions{"svd_rank_tol must be in (0, 1)"});
  }
}

// Position of a user id in an id map.
std::optional<std::size_t> find(const std::unordered_map<Id, std::size_t>& map, Id id) {
  const auto it = map.find(id);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

// Indexed by the alternative index of a Load variant; these texts serve only the CableCaseLoadKind
// message.
const char* cable_path_load_text(std::size_t tag) {
  static constexpr const char* kTexts[] = {
      "NodalForce", "distributed (BarUniform)", "distributed (BarLinear)", "distributed (BarParabolic)",
      "ImposedStrain", "ImposedStrainLinear", "ImposedStrainParabolic", "Dislocation", "ShearDislocation",
      "SupportDisp", "Thermal", "SelfWeight", "BarConcentrated"};
  return kTexts[tag];
}

Id unknown_id(const RegUnknown& u) {
  if (const auto* c = std::get_if<CaseFactor>(&u)) return c->case_id;
  return std::get<CableL0>(u).cable;
}

// Pairwise check, quadratic in the count, which is capped at kMaxUnknowns before this runs. An
// entry duplicates an earlier one when both hold the same alternative with the same id, so a case
// and a cable that share an id stay distinct; the later index is reported. Infinite bounds and
// equal bounds pass.
void check_unknown_entries(std::span<const UnknownEntry> unknowns) {
  for (std::size_t i = 0; i < unknowns.size(); ++i) {
    const UnknownEntry& u = unknowns[i];
    for (std::size_t k = 0; k < i; ++k) {
      if (unknowns[k].unknown.index() == u.unknown.index() && unknown_id(unknowns[k].unknown) == unknown_id(u.unknown)) {
        fail(E::DuplicateUnknown{i});
      }
    }
    if (!finite_positive(u.weight)) fail(E::BadWeight{i, u.weight});
    if (std::isnan(u.lower) || std::isnan(u.upper) || u.lower > u.upper) fail(E::BoundsOrder{i});
  }
}

// The l1 programme tells costs apart to 1e-11 of the largest (its reduced-cost test) and
// certifies them to 1e-9: a smaller cost is not told from zero, and the simplex may leave its
// factor where the first phase put it, at the far side of a target's range.
constexpr double kL1CostTolerance = 1e-9;

// The optimiser weighs each factor by its weight over the largest: squared (l2) or as it is in a
// row (linf), a ratio below the smallest normal double weighs it by nothing or by a few bits of
// one; as an l1 cost, a ratio below kL1CostTolerance.
void check_weight_spread(std::span<const UnknownEntry> unknowns, RegNorm norm) {
  // This runs after solve_reglage's empty check, so largest is a real entry. Example: weights
  // 1e-10 and 1 give ratio 1e-10 < 1e-9 and fail under l1. Under l2 the same pair squares to 1e-20
  // and passes, while 1e-160 squares below the smallest normal double and fails.
  const auto largest = std::max_element(unknowns.begin(), unknowns.end(),
                                        [](const UnknownEntry& a, const UnknownEntry& b) { return a.weight < b.weight; });
  // weighed has two placeholders, which take the largest weight and its index ahead of the floor
  // text and the norm name.
  const char* weighed = norm == RegNorm::L2 ? "its square over that of weight {} at unknown {}"
                                            : "over weight {} at unknown {} it";
  const char* floor = norm == RegNorm::L1 ? "1e-9, the l1 programme's cost tolerance" : "the smallest normal double";
  for (std::size_t i = 0; i < unknowns.size(); ++i) {
    const double ratio = unknowns[i].weight / largest->weight;
    const double seen = norm == RegNorm::L2 ? ratio * ratio : ratio;
    if (seen >= (norm == RegNorm::L1 ? kL1CostTolerance : std::numeric_limits<double>::min()))
      continue;
    fail(E::WeightOutOfRange{
        i, unknowns[i].weight,
        brq_model::fmt(std::string(weighed) + " falls below {}; the {} norm cannot weigh the two together",
                       brq_model::num_short(largest->weight), largest - unknowns.begin(), floor,
                       norm == RegNorm::L2 ? "l2" : norm == RegNorm::L1 ? "l1" : "linf")});
  }
}

// A cable unknown resolves to the cable's position and its current l0. A case factor resolves to
// its position in model.load_cases, found by linear search, with 0.0 in that field.
ResolvedUnknown resolve_unknown(const brq_model::Model& model, const brq_model::Index& index, const RegUnknown& u) {
  if (const auto* cable = std::get_if<CableL0>(&u)) {
    const auto pos = find(index.cable_elements, cable->cable);
    if (!pos) fail(E::MissingCableUnknown{cable->cable});
    return {ResolvedUnknown::Kind::Cable, *pos, model.cable_elements[*pos].l0};
  }
  const Id id = std::get<CaseFactor>(u).case_id;
  const auto it = std::find_if(model.load_cases.begin(), model.load_cases.end(),
                               [&](const brq_model::LoadCase& c) { return c.id == id; });
  if (it == model.load_cases.end()) fail(E::MissingCase{id});
  // On a model with cables, a case chosen as unknown may hold only loads of variant index 0; the
  // first other load stops the run.
  if (!model.cable_elements.empty()) {
    for (const brq_model::Load& load : it->loads) {
      if (load.index() != 0) fail(E::CableCaseLoadKind{id, cable_path_load_text(load.index())});
    }
  }
  return {ResolvedUnknown::Kind::LoadCase, static_cast<std::size_t>(it - model.load_cases.begin()), 0.0};
}

// An infinite side adds nothing to a range's scale.
double side_scale(double v) { return std::isfinite(v) ? std::abs(v) : 0.0; }

// The goal of target j into `t`; true when it counts as an equality.
bool resolve_goal(std::size_t j, const RegGoal& goal, ResolvedTarget& t) {
  if (const auto* eq = std::get_if<Equality>(&goal)) {
    if (!std::isfinite(eq->value)) fail(E::BadTarget{j, "equality value must be finite"});
    t.goal = ResolvedTarget::Goal::Equality;
    t.lower = t.upper = eq->value;
    // The scale is at least 1, so small goals are measured absolutely: goal 0.3 gives scale 1, and
    // goal −250 gives 250.
    t.scale = std::max(1.0, std::abs(eq->value));
    return true;
  }
  const Range& r = std::get<Range>(goal);
  if (std::isnan(r.lower) || std::isnan(r.upper) || r.lower > r.upper) {
    fail(E::BadTarget{j, "range needs lower <= upper (NaN rejected)"});
  }
  // A range with equal finite sides, such as [5, 5], resolves exactly as Equality{5} and is
  // counted as one.
  if (r.lower == r.upper) {
    // Equal infinite sides would make an equality with an infinite value.
    if (!std::isfinite(r.lower)) fail(E::BadTarget{j, "equality value must be finite"});
    t.goal = ResolvedTarget::Goal::Equality;
    t.lower = t.upper = r.lower;
    t.scale = std::max(1.0, std::abs(r.lower));
    return true;
  }
  if (!std::isfinite(r.lower) && !std::isfinite(r.upper)) fail(E::BadTarget{j, "range needs at least one finite side"});
  t.goal = ResolvedTarget::Goal::Range;
  t.lower = r.lower;
  t.upper = r.upper;
  // Example: [−∞, 50] gives scale 50, and [0.2, 0.5] gives scale 1.
  t.scale = std::max({1.0, side_scale(r.lower), side_scale(r.upper)});
  return false;
}

// Holds references to the caller's objects; cables turns on the checks that resolve_observable
// makes only for models with cable elements.
struct ModelFacts {
  const brq_model::Model& model;
  const brq_model::Index& index;
  const brq_assembly::DofMap& dofs;
  const brq_assembly::NodeRotations& rotations;
  bool cables = false;
};

void resolve_observable(const ModelFacts& m, std::size_t j, const RegObservable& o, ResolvedTarget& t) {
  using Obs = ResolvedTarget::Observable;
  if (const auto* d = std::get_if<Displacement>(&o)) {
    const auto node = find(m.index.nodes, d->node);
    if (!node) fail(E::MissingNode{d->node});
    if (d->dof > 5) fail(E::BadTarget{j, "displacement dof must be 0..6"});
    t.observable = Obs::Displacement;
    // Node observables are addressed as six DOFs per node in index order, so node position 3 with
    // dof 2 gives 20.
    t.position = 6 * *node + d->dof;
    if (m.cables && !m.dofs.is_free(t.position)) fail(E::BlockedDisplacement{d->node, d->dof});
  } else if (const auto* r = std::get_if<Reaction>(&o)) {
    const auto node = find(m.index.nodes, r->node);
    if (!node) fail(E::MissingNode{r->node});
    if (r->dof > 5) fail(E::BadTarget{j, "reaction dof must be 0..6"});
    t.observable = Obs::Reaction;
    t.position = 6 * *node + r->dof;
    if (m.dofs.is_free(t.position)) fail(E::ReactionNotBlocked{r->node, r->dof});
    // This check runs only when the model has cable elements.
    if (m.cables && m.rotations[*node].has_value()) fail(E::RotatedSupportReaction{r->node});
  } else if (const auto* b = std::get_if<BarForce>(&o)) {
    const auto bar = find(m.index.bars, b->bar);
    if (!bar) fail(E::MissingBar{b->bar});
    if (b->end > 1) fail(E::BadTarget{j, "bar end must be 0 (origin) or 1 (extremity)"});
    if (b->comp > 5) fail(E::BadTarget{j, "bar force component must be 0..6"});
    t.observable = Obs::BarForce;
    t.position = *bar;
    // Selects one of the twelve end values, six per end, so end 1 with comp 2 gives 8.
    t.sub_index = b->end * 6 + b->comp;
  } else {
    const Id id = std::get<CableTension>(o).cable;
    const auto cable = find(m.index.cable_elements, id);
    if (!cable) fail(E::MissingCableTarget{id});
    t.observable = Obs::CableTension;
    t.position = *cable;
  }
}

}  // namespace

ReglageResult solve_reglage(const brq_model::Model& model, std::span<const UnknownEntry> unknowns,
                            std::span<const TargetEntry> targets, RegNorm norm, const ReglageOptions& options) {
  // The cheap checks on the request run before any work on the model, and their order fixes which
  // error is reported when a request breaks several rules.
  check_options(options);
  if (unknowns.empty()) fail(E::NoUnknowns{});
  if (targets.empty()) fail(E::NoTargets{});
  if (unknowns.size() > kMaxUnknowns || targets.size() > kMaxTargets) fail(E::DenseCaps{unknowns.size(), targets.size()});
  check_unknown_entries(unknowns);
  check_weight_spread(unknowns, norm);
  // Any unilateral support ends the run before the model is validated.
  for (const brq_model::Support& s : model.supports) {
    if (std::holds_alternative<brq_model::SupportUnilateral>(s.kind)) fail(E::Unilateral{s.node});
  }

  brq_model::Index index;
  brq_assembly::DofMap dofs;
  // Analysis and assembly errors are rethrown as a ReglageError Linear payload, and the assembly
  // error is first wrapped in AnalysisError.
  try {
    index = validate_for_analysis(model);
  } catch (const AnalysisError& e) {
    fail(E::Linear{e});
  }
  try {
    dofs = brq_assembly::DofMap::build(model, index);
  } catch (const brq_assembly::AssemblyError& e) {
    fail(E::Linear{AnalysisError(AnalysisError::Assembly(e))});
  }

  ResolvedRequest resolved;
  // Unknowns resolve in entry order, so resolved.unknowns[i] matches unknowns[i]; the weights and
  // bounds below keep the same order.
  for (const UnknownEntry& u : unknowns) resolved.unknowns.push_back(resolve_unknown(model, index, u.unknown));
  const brq_assembly::NodeRotations rotations = brq_assembly::node_rotations(model, index);
  const ModelFacts facts{model, index, dofs, rotations, !model.cable_elements.empty()};
  // Ranges with equal sides count here too, because resolve_goal returns true for them.
  std::uint64_t equalities = 0;
  for (std::size_t j = 0; j < targets.size(); ++j) {
    ResolvedTarget t;
    if (resolve_goal(j, targets[j].goal, t)) ++equalities;
    // The goal is resolved before the observable, so a bad goal is reported ahead of a missing
    // node or bar in the same target.
    resolve_observable(facts, j, targets[j].observable, t);
    resolved.targets.push_back(t);
  }
  // More equalities than unknowns is refused, but an equal count is allowed: that is the case
  // where the targets alone fix the factors.
  if (equalities > unknowns.size()) fail(E::Overdetermined{equalities, unknowns.size()});

  for (const UnknownEntry& u : unknowns) {
    resolved.weights.push_back(u.weight);
    resolved.bounds.emplace_back(u.lower, u.upper);
  }
  // A single cable element sends the whole request down the cable path.
  if (facts.cables) return solve_cable_path(model, unknowns, targets, norm, options, resolved);
  return solve_linear_path(model, unknowns, targets, norm, options, resolved);
}

}  // namespace brq_analysis::reglage
