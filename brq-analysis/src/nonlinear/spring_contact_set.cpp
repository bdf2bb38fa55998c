/*
 * Builds the contact finish for yielding soil springs on a static pipeline and turns its result
 * into per-spring reaction corrections. The constructor takes as terms the springs that move,
 * meaning those with a free equation and positive stiffness. It assembles the structure's
 * stiffness with those terms' diagonal springs removed, reads each term's remaining diagonal entry
 * as its held stiffness, and factors the sets once. Each call to finish assembles the case's load
 * and hands it, with the last pass's displacements, to search_contact under the remaining solve
 * budget. It then clamps each spring's elastic reaction into its bounds. The free helpers read a
 * spring's displacement, test whether the springs can switch one by one, and throw the
 * no-equilibrium refusal.
 */
#include "nonlinear/spring_contact_set.hpp"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "brq_analysis/analysis_error.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_assembly/global_matrices.hpp"
#include "brq_assembly/load_vectors.hpp"
#include "nonlinear/spring_contact_search.hpp"
#include "nonlinear/spring_set_factor.hpp"
#include "nonlinear/support_frame.hpp"

namespace brq_analysis::nonlinear {

double spring_displacement(const SpringSet& set, std::size_t i, std::span<const double> u_full) {
  // A spring whose node is not in the model has no position and is treated as never moving.
  if (!set.position[i]) return 0.0;
  return support_frame_components(set.rotations, *set.position[i], u_full)[set.springs[i].dof];
}

void refuse_no_spring_equilibrium(const brq_model::LoadCase& load_case, bool lifts, bool drives) {
  // With neither flag set, the first message (lifting) is chosen.
  const char* how = !drives ? "the loads lift the structure off its springs"
                    : !lifts ? "the loads drive the structure through the caps of its springs"
                             : "the loads lift the structure off some springs and drive it through the caps of others";
  throw AnalysisError(AnalysisError::Message{"nonlinear Winkler soil: no equilibrium in load case " +
                                             std::to_string(load_case.id) + ": " + how +
                                             " (no set of springs in contact can carry them)"});
}

bool springs_switchable(const SpringSet& set) {
  std::unordered_set<std::size_t> components;  // support position and component of each spring
  for (std::size_t i = 0; i < set.springs.size(); ++i) {
    if (set.stiffness[i] < 0.0) return false;
    // The key is 6·support + component: a spring on support 3, component 2 gives 20, and a second
    // spring with that key makes the set non-switchable. Springs without a support skip this
    // check.
    if (set.support[i] && !components.insert(6 * *set.support[i] + set.springs[i].dof).second) return false;
  }
  return true;
}

namespace {

// The pipeline's stiffness without the terms' springs: one diagonal spring triplet of each term's
// component and stiffness taken out.
brq_solver::CscMatrix structure_without(const StaticPipeline& pipe, std::span<const SpringTerm> terms) {
  std::vector<brq_assembly::SpringTriplet> springs = pipe.springs;
  // The diagonal triplets by full index.
  std::vector<std::pair<std::size_t, std::size_t>> diagonal;
  for (std::size_t i = 0; i < springs.size(); ++i)
    if (springs[i].row == springs[i].col) diagonal.emplace_back(springs[i].row, i);
  // Sorting by full index puts each term's candidate triplets in one run, which lower_bound finds.
  std::sort(diagonal.begin(), diagonal.end());
  // This is the inverse of the dof map, taking each free equation back to its full index.
  std::vector<std::size_t> full_of_equation(pipe.dofs.n_free);
  for (std::size_t full = 0; full < pipe.dofs.n_full(); ++full)
    if (const std::optional<std::size_t> e = pipe.dofs.equation(full)) full_of_equation[*e] = full;
  for (const SpringTerm& t : terms) {
    const std::size_t full = full_of_equation[t.equation];
    auto it = std::lower_bound(diagonal.begin(), diagonal.end(), std::pair(full, std::size_t{0}));
    for (; it != diagonal.end() && it->first == full; ++it) {
      brq_assembly::SpringTriplet& spring = springs[it->second];
      // Only a triplet with exactly the term's stiffness is zeroed, and only the first such one,
      // so two terms on one full index remove two separate triplets.
      if (spring.k != t.k) continue;
      spring.k = 0.0;
      break;
    }
  }
  try {
    return brq_assembly::assemble_stiffness(pipe.bars, pipe.dofs, springs);
  } catch (const brq_assembly::AssemblyError& e) {
    throw AnalysisError(AnalysisError::Assembly(e));
  }
}

// Entry (e, e) of `m`, 0 when it stores none.
double diagonal_entry(const brq_solver::CscMatrix& m, std::size_t e) {
  // Linear scan of the stored rows of column e.
  for (std::size_t p = m.colptr[e]; p < m.colptr[e + 1]; ++p)
    if (m.rowind[p] == e) return m.values[p];
  return 0.0;
}

}  // namespace

// The springs that move (a free equation and a stiffness) as terms, the equation of each spring,
// and the factor of their sets.
struct SpringContactFinish::Terms {
  std::vector<SpringTerm> list;
  std::vector<std::optional<std::size_t>> equation;  // per spring
  std::optional<SpringSetFactor> factor;
  std::vector<std::vector<std::size_t>> neighbours;  // per term, the terms coupled with it
  std::vector<double> weight;                        // per equation (brq_assembly::row_weights)
};

SpringContactFinish::SpringContactFinish(const SpringSet& set, const StaticPipeline& pipe)
    : set_(set), pipe_(pipe), terms_(std::make_unique<Terms>()) {
  for (std::size_t i = 0; i < set.springs.size(); ++i) {
    const SoilSpring& spring = set.springs[i];
    std::optional<std::size_t> equation;
    // There are six components per node position, so position 4, component 1 gives full index 25.
    if (set.position[i]) equation = pipe.dofs.equation(6 * *set.position[i] + spring.dof);
    terms_->equation.push_back(equation);
    // Springs with zero or negative stiffness, or on a component without an equation, are not
    // terms. For those on a free equation, case_load puts their clamped zero reaction on the load
    // instead.
    if (equation && set.stiffness[i] > 0.0)
      terms_->list.push_back(SpringTerm{i, *equation, set.stiffness[i], spring.f_lo, spring.f_hi});
  }
  const brq_solver::CscMatrix structure = structure_without(pipe, terms_->list);
  // held is the structure's own stiffness on the term's equation, and 0 when no diagonal entry is
  // stored.
  for (SpringTerm& t : terms_->list) t.held = diagonal_entry(structure, t.equation);
  terms_->factor.emplace(pipe.stiffness, structure, terms_->list, pipe.elimination_stages);
  terms_->neighbours = terms_->factor->term_neighbours();
  terms_->weight = brq_assembly::row_weights(set.model, pipe.bars, pipe.dofs);
}

SpringContactFinish::~SpringContactFinish() = default;

namespace {

// The case's load on the free equations, with the reactions of the springs that do not move but
// stand on a free equation (no stiffness: the clamp of a zero reaction).
std::vector<double> case_load(const SpringSet& set, const StaticPipeline& pipe, const brq_model::LoadCase& load_case,
                              std::span<const std::optional<std::size_t>> equation,
                              std::span<const SpringTerm> terms) {
  brq_assembly::LoadVectors loads;
  try {
    loads = brq_assembly::assemble_loads(load_case, pipe.index, pipe.bars, pipe.dofs, pipe.rotations);
  } catch (const brq_assembly::AssemblyError& e) {
    throw AnalysisError(AnalysisError::Assembly(e));
  }
  std::vector<double> f = std::move(loads.rhs);
  f.resize(pipe.dofs.n_free, 0.0);
  fold_spring_kfp_into(pipe.springs, pipe.dofs.map, loads.prescribed, f);
  std::vector<bool> moves(set.springs.size(), false);
  for (const SpringTerm& t : terms) moves[t.spring] = true;
  for (std::size_t i = 0; i < set.springs.size(); ++i)
    if (equation[i] && !moves[i]) f[*equation[i]] += std::clamp(0.0, set.springs[i].f_lo, set.springs[i].f_hi);
  return f;
}

}  // namespace

ActiveSetFinish SpringContactFinish::finish(const brq_model::LoadCase& load_case, const PassState& pass,
                                            std::uint64_t passes_left, bool balanced) {
  SpringSetFactor& factor = *terms_->factor;
  const std::uint64_t before = factor.solves();
  ActiveSetFinish out;
  // The budget is an absolute count of the factor's solves, so solves made by earlier cases on the
  // same factor are not charged to this one.
  const std::uint64_t allowed = before + passes_left;
  const std::vector<double> load = case_load(set_, pipe_, load_case, terms_->equation, terms_->list);
  ContactProblem problem{factor, terms_->list, load, pass.scale, kHeldShare, terms_->neighbours, balanced,
                         terms_->weight};
  std::optional<ContactPoint> settled = search_contact(problem, pass.solved.u_free, allowed, load_case);
  std::optional<std::vector<double>> u;
  if (settled) u = std::move(settled->u);
  // Passes are counted even when the search returns nothing, so the caller sees what the budget
  // spent.
  out.passes = factor.solves() - before;
  if (!u) return out;

  std::vector<double> s(set_.springs.size());
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = spring_displacement(set_, i, pass.solved.u_full);
  // Springs that are not terms keep the last pass's displacement, while terms take the searched
  // one.
  for (const SpringTerm& t : terms_->list) s[t.spring] = (*u)[t.equation];
  std::vector<double> corrections(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double elastic = -set_.stiffness[i] * s[i];
    // The correction is the clamped reaction minus the elastic one. With k = 1000 and s = −0.01
    // the elastic reaction is 10, and with f_hi = 6 the correction is −4; within the bounds it is
    // 0.
    corrections[i] = std::clamp(elastic, set_.springs[i].f_lo, set_.springs[i].f_hi) - elastic;
  }
  out.answer = SettledAnswer{std::move(corrections), std::move(*u)};
  return out;
}

}  // namespace brq_analysis::nonlinear
