#include "nonlinear/spring_contact_set.hpp"

#include <algorithm>
#include <string>
#include <variant>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_model/number_text.hpp"
#include "nonlinear/spring_energy_descent.hpp"
#include "nonlinear/support_frame.hpp"

namespace brq_analysis::nonlinear {
namespace {

std::vector<SpringState> initial_states(const SpringSet& set, std::span<const double> reactions) {
  std::vector<SpringState> out(set.springs.size(), SpringState::Contact);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (reactions[i] < set.springs[i].f_lo) out[i] = SpringState::AtLower;
    else if (reactions[i] > set.springs[i].f_hi) out[i] = SpringState::AtUpper;
  }
  return out;
}

}  // namespace

SpringState next_spring_state(SpringState now, double r, double lo, double hi, double margin) {
  switch (now) {
    case SpringState::Contact:
      if (r < lo - margin) return SpringState::AtLower;
      if (r > hi + margin) return SpringState::AtUpper;
      return SpringState::Contact;
    case SpringState::AtLower:
      if (r > hi + margin) return SpringState::AtUpper;
      return r > lo + margin ? SpringState::Contact : SpringState::AtLower;
    case SpringState::AtUpper:
      if (r < lo - margin) return SpringState::AtLower;
      return r < hi - margin ? SpringState::Contact : SpringState::AtUpper;
  }
  return now;
}

double held_bound(const SoilSpring& s, SpringState state) { return state == SpringState::AtLower ? s.f_lo : s.f_hi; }

brq_model::Model spring_set_model(const SpringSet& set, std::span<const SpringState> states, double held_fraction) {
  brq_model::Model working = set.model;
  for (std::size_t i = 0; i < states.size(); ++i) {
    if (states[i] == SpringState::Contact || !set.support[i]) continue;
    auto& diag = std::get<brq_model::SupportElasticDiag>(working.supports[*set.support[i]].kind);
    diag.stiffness[set.springs[i].dof] = held_fraction > 0.0 ? held_fraction * set.stiffness[i] : 0.0;
  }
  return working;
}

double spring_displacement(const SpringSet& set, std::size_t i, std::span<const double> u_full) {
  if (!set.position[i]) return 0.0;
  return support_frame_components(set.rotations, *set.position[i], u_full)[set.springs[i].dof];
}

std::string spring_list(const SpringSet& set, std::span<const std::size_t> which) {
  static constexpr const char* kComponents[6] = {"dx", "dy", "dz", "rx", "ry", "rz"};
  std::string out;
  for (std::size_t i : which) {
    if (!out.empty()) out += ", ";
    out += brq_model::fmt("spring {} (node {} {})", i, set.springs[i].node, kComponents[set.springs[i].dof]);
  }
  return out;
}

void refuse_no_spring_equilibrium(const brq_model::LoadCase& load_case, bool lifts, bool drives) {
  const char* how = !drives ? "the loads lift the structure off its springs"
                    : !lifts ? "the loads drive the structure through the caps of its springs"
                             : "the loads lift the structure off some springs and drive it through the caps of others";
  throw AnalysisError(AnalysisError::Message{"nonlinear Winkler soil: no equilibrium in load case " +
                                             std::to_string(load_case.id) + ": " + how +
                                             " (no set of springs in contact can carry them)"});
}

bool springs_switchable(const SpringSet& set) {
  for (std::size_t i = 0; i < set.springs.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (set.support[i] && set.support[i] == set.support[j] && set.springs[i].dof == set.springs[j].dof)
        return false;
  return true;
}

ActiveSetFinish spring_active_set(const SpringSet& set, const brq_model::LoadCase& load_case, const PassState& pass,
                                  std::uint64_t passes_left) {
  const std::size_t count = set.springs.size();
  const double margin = kSpringSwitchTol * pass.scale;
  std::vector<SpringState> states = initial_states(set, pass.reactions);
  std::vector<std::vector<SpringState>> seen;
  std::vector<double> elastic(count, 0.0);
  ActiveSetFinish finish;
  // The descent takes over from the pass (the full steps of the sets may have thrown the
  // structure far from the answer; the passes only ever lower the energy).
  const auto descend = [&] {
    const SpringPoint start = spring_point(set, pass.solved.u_full, pass.corrections, set.stiffness);
    ActiveSetFinish rest = descend_spring_energy(set, load_case, start, pass.scale, passes_left - finish.passes);
    rest.passes += finish.passes;
    return rest;
  };
  while (finish.passes < passes_left) {
    seen.push_back(states);
    const brq_model::Model working = spring_set_model(set, states, 0.0);
    brq_model::LoadCase held = load_case;
    for (std::size_t i = 0; i < count; ++i)
      if (states[i] != SpringState::Contact) held.loads.push_back(set.load(i, held_bound(set.springs[i], states[i])));
    ++finish.passes;
    std::vector<double> u_full;
    try {
      const StaticPipeline pipe = StaticPipeline::build_prevalidated(working, validate_for_analysis(working));
      u_full = pipe.solve_case(held).u_full;
    } catch (const AnalysisError&) {
      // Without the held springs the structure is a mechanism (or the case cannot be built):
      // this set is not the answer.
      return descend();
    }
    std::vector<SpringState> next(count);
    for (std::size_t i = 0; i < count; ++i) {
      elastic[i] = 0.0;
      if (set.position[i]) {
        const Six u = support_frame_components(set.rotations, *set.position[i], u_full);
        elastic[i] = -set.stiffness[i] * u[set.springs[i].dof];
      }
      next[i] = next_spring_state(states[i], elastic[i], set.springs[i].f_lo, set.springs[i].f_hi, margin);
    }
    if (next == states) {
      std::vector<double> corrections(count);
      for (std::size_t i = 0; i < count; ++i)
        corrections[i] = std::min(set.springs[i].f_hi, std::max(set.springs[i].f_lo, elastic[i])) - elastic[i];
      finish.corrections = std::move(corrections);
      return finish;
    }
    // A set that comes back after another one: the full steps go round; steps that lower the
    // energy do not.
    if (std::find(seen.begin(), seen.end(), next) != seen.end()) return descend();
    states = std::move(next);
  }
  return finish;
}

}  // namespace brq_analysis::nonlinear
