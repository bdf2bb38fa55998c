// Nonlinear Winkler springs: reactions clamped to [f_lo, f_hi] on elastic-support components.
#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>
#include <variant>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/nonlinear/plastic_soil.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_model/model_error.hpp"
#include "brq_model/number_text.hpp"
#include "nonlinear/initial_stress.hpp"
#include "nonlinear/soil_refusals.hpp"
#include "nonlinear/spring_contact_set.hpp"
#include "nonlinear/spring_load_check.hpp"
#include "nonlinear/support_frame.hpp"

namespace brq_analysis {
namespace {

constexpr const char* kSubject = "nonlinear Winkler soil";

// A component index beyond rz, or bounds that admit no reaction, leave the clamp undefined.
void check_spring(std::size_t i, const SoilSpring& s) {
  using brq_model::fmt;
  if (s.dof > 5)
    nonlinear::refuse_soil_input(
        fmt("soil spring {} (node {}): dof {} must be a SPATIALE index in 0..6", i, s.node, s.dof));
  if (std::isnan(s.f_lo) || std::isnan(s.f_hi) || s.f_lo > s.f_hi)
    nonlinear::refuse_soil_input(fmt(
        "soil spring {} (node {}): f_lo = {} and f_hi = {} admit no reaction (need f_lo <= f_hi, "
        "neither NaN)",
        i, s.node, s.f_lo, s.f_hi));
}

// Per spring, the position of the support that gives it its stiffness: the first elastic diagonal
// support at its node, in model order, with a stiffness on its component.
std::vector<std::optional<std::size_t>> spring_supports(const brq_model::Model& model,
                                                        std::span<const SoilSpring> springs) {
  std::unordered_map<brq_model::Id, std::vector<std::size_t>> elastic_at;
  for (std::size_t k = 0; k < model.supports.size(); ++k)
    if (std::holds_alternative<brq_model::SupportElasticDiag>(model.supports[k].kind))
      elastic_at[model.supports[k].node].push_back(k);
  std::vector<std::optional<std::size_t>> out(springs.size());
  for (std::size_t i = 0; i < springs.size(); ++i) {
    const auto at = elastic_at.find(springs[i].node);
    if (at == elastic_at.end()) continue;
    for (std::size_t k : at->second) {
      if (!std::get<brq_model::SupportElasticDiag>(model.supports[k].kind).stiffness[springs[i].dof]) continue;
      out[i] = k;
      break;
    }
  }
  return out;
}

double spring_stiffness(const brq_model::Model& model, std::optional<std::size_t> support, const SoilSpring& s) {
  if (!support) return 0.0;
  return *std::get<brq_model::SupportElasticDiag>(model.supports[*support].kind).stiffness[s.dof];
}

}  // namespace

StaticResults solve_static_plastic_soil_capped(const brq_model::Model& model,
                                               std::span<const SoilSpring> springs,
                                               std::optional<std::uint64_t> cap) {
  refuse_cable_elements(model, "the plastic/no-tension Winkler soil driver", nonlinear::kSoilCableRemedy);
  if (springs.empty() || model.load_cases.empty()) return solve_static(model);
  for (std::size_t i = 0; i < springs.size(); ++i) check_spring(i, springs[i]);
  const std::vector<std::optional<std::size_t>> support = spring_supports(model, springs);
  std::vector<double> stiffness;
  stiffness.reserve(springs.size());
  for (std::size_t i = 0; i < springs.size(); ++i) stiffness.push_back(spring_stiffness(model, support[i], springs[i]));
  const std::uint64_t limit = cap.value_or(kSoilPassLimit);
  nonlinear::refuse_zero_pass_limit(kSubject, limit);

  const StaticPipeline pipe = StaticPipeline::build_prevalidated(model, validate_for_analysis(model));
  std::vector<std::optional<std::size_t>> position;
  position.reserve(springs.size());
  for (const SoilSpring& s : springs) {
    const auto it = pipe.index.nodes.find(s.node);
    position.push_back(it == pipe.index.nodes.end() ? std::nullopt : std::optional(it->second));
  }

  nonlinear::YieldingTerms terms;
  terms.subject = kSubject;
  for (const SoilSpring& s : springs) {
    terms.lower.push_back(s.f_lo);
    terms.upper.push_back(s.f_hi);
  }
  terms.correction_load = [&](std::size_t i, double c) -> brq_model::Load {
    nonlinear::Six along{};
    along[springs[i].dof] = c;
    if (position[i]) along = nonlinear::global_components(pipe.rotations, *position[i], along);
    return brq_model::load::NodalForce{springs[i].node, along};
  };
  terms.elastic_reaction = [&](std::size_t i, const SolvedCase& solved) {
    if (!position[i]) return 0.0;
    const nonlinear::Six u = nonlinear::support_frame_components(pipe.rotations, *position[i], solved.u_full);
    return -stiffness[i] * u[springs[i].dof];
  };
  const nonlinear::SpringSet set{model, springs, support, stiffness, position, pipe.rotations};
  // Made when a case first needs them: the rigid motions that the springs alone hold, and the
  // contact finish with its symbolic analysis.
  std::optional<nonlinear::FreeRigidMotions> motions;
  std::optional<nonlinear::SpringContactFinish> finish;
  if (nonlinear::springs_switchable(set)) {
    terms.active_set = [&](const brq_model::LoadCase& load_case, const nonlinear::PassState& pass,
                           std::uint64_t passes_left) {
      // A case the passes have not settled may be one that nothing can carry: that is told
      // apart first, and the search for the springs in contact is left to the others.
      if (!motions) motions = nonlinear::spring_free_motions(set, pipe);
      const bool balanced = nonlinear::refuse_loads_beyond_springs(set, pipe, *motions, load_case);
      if (!finish) finish.emplace(set, pipe);
      return finish->finish(load_case, pass, passes_left, balanced);
    };
  }
  return nonlinear::solve_yielding_cases(pipe, model, terms, limit);
}

}  // namespace brq_analysis
