// The unit-load sweep of an influence line: one unit case per load node on a load-free copy of
// the model, one factorisation, fixed blocks of solved columns, one ordinate per column.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/static/case_recovery.hpp"
#include "brq_analysis/influence/influence_line.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_assembly/load_vectors.hpp"
#include "brq_model/interrupt.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/validate.hpp"
#include "brq_solver/solve_error.hpp"
#include "brq_model/ordered_parallel.hpp"

namespace brq_analysis {
namespace {

constexpr std::size_t kDofs = 6;

constexpr const char* kCableSubject = "the influence-line/moving-load unit sweep";
constexpr const char* kCableRemedy =
    "tangent-state influence products about a converged solve_cable_static state (docs/21 s.5.4 "
    "rule 3; the E10b influence machinery)";

[[noreturn]] void throw_assembly(brq_assembly::AssemblyError e) {
  throw AnalysisError(AnalysisError::Assembly(e));
}

// The effect resolved against the validated working copy.
struct Target {
  enum class Kind { Reaction, Displacement, BarForce } kind = Kind::Displacement;
  std::size_t node = 0;        // node position (Reaction, Displacement)
  std::size_t comp = 0;        // DOF or force component
  std::size_t bar = 0;         // bar position (BarForce)
  double xi = 0.0;
  std::vector<std::size_t> touching;  // Reaction: bars with an end at the node, bar order
  std::size_t reaction_dof() const { return kDofs * node + comp; }
};

std::size_t node_position(const brq_model::Index& index, brq_model::Id node) {
  const auto it = index.nodes.find(node);
  if (it == index.nodes.end()) throw_assembly(brq_assembly::AssemblyError::bad_reference(
      brq_model::fmt("influence effect node {}", node)));
  return it->second;
}

void check_dof(std::size_t comp) {
  if (comp >= kDofs)
    throw_assembly(brq_assembly::AssemblyError::unsupported(
        brq_model::fmt("influence effect comp={} must be a DOF index in 0..6", comp)));
}

// An effect on something the model lacks would otherwise read as a line of zeros.
Target resolve(const InfluenceEffect& effect, const brq_model::Index& index) {
  Target t;
  if (const auto* r = std::get_if<influence::Reaction>(&effect)) {
    check_dof(r->comp);
    t.kind = Target::Kind::Reaction;
    t.node = node_position(index, r->node);
    t.comp = r->comp;
  } else if (const auto* d = std::get_if<influence::Displacement>(&effect)) {
    check_dof(d->comp);
    t.kind = Target::Kind::Displacement;
    t.node = node_position(index, d->node);
    t.comp = d->comp;
  } else {
    const auto& f = std::get<influence::BarForce>(effect);
    if (f.component >= kDofs)
      throw_assembly(brq_assembly::AssemblyError::unsupported(
          brq_model::fmt("influence effect force component={} must be in 0..6", f.component)));
    const auto it = index.bars.find(f.bar);
    if (it == index.bars.end())
      throw_assembly(brq_assembly::AssemblyError::bad_reference(brq_model::fmt("influence effect bar {}", f.bar)));
    // A NaN abscissa would only surface after the solve, as a non-finite solution.
    if (!std::isfinite(f.xi))
      throw_assembly(brq_assembly::AssemblyError::unsupported(
          brq_model::fmt("influence effect xi={} must be a finite relative abscissa", f.xi)));
    t.kind = Target::Kind::BarForce;
    t.bar = it->second;
    t.comp = f.component;
    t.xi = f.xi;
  }
  return t;
}

brq_model::Model unit_case_model(const brq_model::Model& model, std::span<const std::uint64_t> load_nodes,
                                 std::size_t load_comp) {
  brq_model::Model work = brq_model::clone_without_cases(model);
  work.load_cases.reserve(load_nodes.size());
  for (std::size_t k = 0; k < load_nodes.size(); ++k) {
    brq_model::F6 unit{};
    unit[load_comp] = 1.0;
    const auto id = static_cast<brq_model::Id>(k + 1);
    work.load_cases.push_back(brq_model::LoadCase{
        id, std::nullopt, {brq_model::load::NodalForce{static_cast<brq_model::Id>(load_nodes[k]), unit}}});
  }
  return work;
}

// What the ordinate of one unit case needs besides its solution.
struct UnitLoads {
  std::vector<double> rhs;
  std::vector<Prescribed> prescribed;
  double reaction_load = 0.0;     // applied load at the reaction DOF
  brq_elements::Vec12 bar_equiv{};  // fixed-end forces of the effect's bar
};

UnitLoads unit_loads(const StaticPipeline& pipe, const Target& target, const brq_model::LoadCase& unit) {
  brq_assembly::LoadVectors v;
  try {
    v = brq_assembly::assemble_loads(unit, pipe.index, pipe.bars, pipe.dofs, pipe.rotations);
  } catch (const brq_assembly::AssemblyError& e) {
    throw AnalysisError(AnalysisError::Assembly(e));
  }
  UnitLoads out;
  if (target.kind == Target::Kind::Reaction && target.reaction_dof() < v.full.size())
    out.reaction_load = v.full[target.reaction_dof()];
  if (target.kind == Target::Kind::BarForce && target.bar < v.bar_equiv.size())
    out.bar_equiv = v.bar_equiv[target.bar];
  if (!pipe.springs.empty() && !v.prescribed.empty())
    fold_spring_kfp_into(pipe.springs, pipe.dofs.map, v.prescribed, v.rhs);
  out.rhs = std::move(v.rhs);
  out.prescribed = std::move(v.prescribed);
  return out;
}

brq_elements::Vec12 end_displacements(const StaticPipeline& pipe, const brq_assembly::BarKinematics& bar,
                                      std::span<const double> u, std::span<const Prescribed> prescribed) {
  const auto o = node_displacements(pipe.dofs, pipe.rotations, u, prescribed, bar.node_or);
  const auto e = node_displacements(pipe.dofs, pipe.rotations, u, prescribed, bar.node_ex);
  brq_elements::Vec12 d{};
  std::copy(o.begin(), o.end(), d.begin());
  std::copy(e.begin(), e.end(), d.begin() + kDofs);
  return d;
}

double ordinate(const StaticPipeline& pipe, const brq_model::Model& work, const Target& target,
                std::span<const double> u, const UnitLoads& loads) {
  switch (target.kind) {
    case Target::Kind::Displacement:
      return node_displacements(pipe.dofs, pipe.rotations, u, loads.prescribed, target.node)[target.comp];
    case Target::Kind::Reaction: {
      const std::size_t dof = target.reaction_dof();
      double sum = 0.0;
      for (std::size_t b : target.touching) {
        const brq_assembly::BarKinematics& bar = pipe.bars[b];
        // The nodal forces of the bar's record, as the static solve sums them (a bed condensed
        // with the bar's releases adds its share there).
        const brq_elements::Vec12 d = end_displacements(pipe, bar, u, loads.prescribed);
        const brq_elements::Vec12 nodal = brq_assembly::bed_condensed_with_releases(work.bars[b])
                                              ? bar_record(bar, BarRecordInput{work.bars[b], d}).nodal
                                              : recover_bar_forces(bar, d).nodal;
        for (std::size_t c = 0; c < kDofs; ++c) {
          if (kDofs * bar.node_or + c == dof) sum += nodal[c];
          if (kDofs * bar.node_ex + c == dof) sum += nodal[kDofs + c];
        }
      }
      return sum - loads.reaction_load;
    }
    case Target::Kind::BarForce: {
      const brq_assembly::BarKinematics& bar = pipe.bars[target.bar];
      const BarRecordInput in{work.bars[target.bar], end_displacements(pipe, bar, u, loads.prescribed),
                              loads.bar_equiv};
      return bar_record(bar, in).forces.force_at(target.comp, target.xi);
    }
  }
  return 0.0;
}

}  // namespace

InfluenceLine influence_line(const brq_model::Model& model, const InfluenceEffect& effect,
                             std::span<const std::uint64_t> load_nodes, std::size_t load_comp) {
  refuse_cable_elements(model, kCableSubject, kCableRemedy);
  if (load_comp >= kDofs)
    throw_assembly(brq_assembly::AssemblyError::unsupported(brq_model::fmt(
        "influence_line load_comp={} must be a SPATIALE DOF index in 0..6", load_comp)));

  const brq_model::Model work = unit_case_model(model, load_nodes, load_comp);
  brq_model::Index index = validate_for_analysis(work);
  // Resolved before the factorisation, so a wrong effect costs nothing.
  Target target = resolve(effect, index);

  InfluenceLine line;
  line.load_nodes.assign(load_nodes.begin(), load_nodes.end());
  line.x.reserve(load_nodes.size());
  for (std::uint64_t id : load_nodes)
    line.x.push_back(work.nodes[index.nodes.at(static_cast<brq_model::Id>(id))].pos.x);

  const StaticPipeline pipe = StaticPipeline::build_prevalidated(work, std::move(index));
  if (target.kind == Target::Kind::Reaction)
    for (std::size_t b = 0; b < pipe.bars.size(); ++b)
      if (pipe.bars[b].node_or == target.node || pipe.bars[b].node_ex == target.node) target.touching.push_back(b);

  // Fixed blocks keep memory at n_free × block and make the solution bits independent of
  // everything but the block size. A non-finite ordinate is reported only once every block has
  // passed the residual gate, so a gate failure in a later block still takes precedence.
  line.values.reserve(load_nodes.size());
  std::optional<brq_model::Id> first_non_finite;
  const std::span<const brq_model::LoadCase> units(work.load_cases);
  // No load node: the factor is still put to the condition probe, which refuses a mechanism.
  if (units.empty()) (void)pipe.solve_gated(units, 0, {});
  for (std::size_t first = 0; first < units.size(); first += kInfluenceBatchColumns) {
    brq_model::check_interrupt();
    const std::size_t count = std::min(kInfluenceBatchColumns, units.size() - first);
    const auto block = units.subspan(first, count);
    std::vector<UnitLoads> loads = brq_model::parallel_map_ordered<UnitLoads>(
        count, 1, [&](std::size_t i) { return unit_loads(pipe, target, block[i]); });
    std::vector<std::vector<double>> rhs(count);
    for (std::size_t i = 0; i < count; ++i) rhs[i] = std::move(loads[i].rhs);
    const SolutionMatrix u = pipe.solve_gated(block, count, rhs);
    rhs.clear();
    for (std::size_t i = 0; i < count && !first_non_finite; ++i) {
      const double value = ordinate(pipe, work, target, u.column(i), loads[i]);
      if (!std::isfinite(value)) first_non_finite = block[i].id;
      line.values.push_back(value);
    }
  }
  if (first_non_finite)
    throw AnalysisError(AnalysisError::Solve(brq_solver::SolveError(
        brq_solver::SolveErrorKind::NonFiniteSolution, brq_model::fmt("load case {}", *first_non_finite))));
  return line;
}

}  // namespace brq_analysis
