#include "nonlinear/spring_contact_set.hpp"

#include <algorithm>
#include <string>
#include <variant>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_model/number_text.hpp"
#include "nonlinear/support_frame.hpp"

namespace brq_analysis::nonlinear {
namespace {

// Below the lower bound, in contact, above the upper bound.
enum class State : signed char { AtLower = -1, Contact = 0, AtUpper = 1 };

// Relative margin by which a reaction must cross a bound to change a spring's state: a spring
// whose reaction sits on its bound gives the same answer in either state, and rounding must not
// make it flip back and forth.
constexpr double kSwitchTol = 1e-10;

State next_state(State now, double r, double lo, double hi, double margin) {
  switch (now) {
    case State::Contact:
      if (r < lo - margin) return State::AtLower;
      if (r > hi + margin) return State::AtUpper;
      return State::Contact;
    case State::AtLower:
      if (r > hi + margin) return State::AtUpper;
      return r > lo + margin ? State::Contact : State::AtLower;
    case State::AtUpper:
      if (r < lo - margin) return State::AtLower;
      return r < hi - margin ? State::Contact : State::AtUpper;
  }
  return now;
}

std::vector<State> initial_states(const SpringSet& set, std::span<const double> reactions) {
  std::vector<State> out(set.springs.size(), State::Contact);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (reactions[i] < set.springs[i].f_lo) out[i] = State::AtLower;
    else if (reactions[i] > set.springs[i].f_hi) out[i] = State::AtUpper;
  }
  return out;
}

double bound_of(const SoilSpring& s, State state) { return state == State::AtLower ? s.f_lo : s.f_hi; }

// The model with the stiffness of every spring held at a bound removed.
brq_model::Model without_held_springs(const SpringSet& set, std::span<const State> states) {
  brq_model::Model working = set.model;
  for (std::size_t i = 0; i < states.size(); ++i) {
    if (states[i] == State::Contact || !set.support[i]) continue;
    auto& diag = std::get<brq_model::SupportElasticDiag>(working.supports[*set.support[i]].kind);
    diag.stiffness[set.springs[i].dof] = 0.0;
  }
  return working;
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

}  // namespace

bool springs_switchable(const SpringSet& set) {
  for (std::size_t i = 0; i < set.springs.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (set.support[i] && set.support[i] == set.support[j] && set.springs[i].dof == set.springs[j].dof)
        return false;
  return true;
}

ActiveSetFinish spring_active_set(const SpringSet& set, const brq_model::LoadCase& load_case,
                                  std::span<const double> reactions, double scale, std::uint64_t passes_left) {
  const std::size_t count = set.springs.size();
  const double margin = kSwitchTol * scale;
  std::vector<State> states = initial_states(set, reactions);
  std::vector<std::vector<State>> seen;
  std::vector<double> elastic(count, 0.0);
  ActiveSetFinish finish;
  while (finish.passes < passes_left) {
    seen.push_back(states);
    const brq_model::Model working = without_held_springs(set, states);
    brq_model::LoadCase held = load_case;
    for (std::size_t i = 0; i < count; ++i)
      if (states[i] != State::Contact) held.loads.push_back(set.load(i, bound_of(set.springs[i], states[i])));
    ++finish.passes;
    std::vector<double> u_full;
    try {
      const StaticPipeline pipe = StaticPipeline::build_prevalidated(working, validate_for_analysis(working));
      u_full = pipe.solve_case(held).u_full;
    } catch (const AnalysisError&) {
      // Without the held springs the structure is a mechanism (or the case cannot be built):
      // this set is not the answer, and the correction passes go on.
      return finish;
    }
    std::vector<State> next(count);
    for (std::size_t i = 0; i < count; ++i) {
      elastic[i] = 0.0;
      if (set.position[i]) {
        const Six u = support_frame_components(set.rotations, *set.position[i], u_full);
        elastic[i] = -set.stiffness[i] * u[set.springs[i].dof];
      }
      next[i] = next_state(states[i], elastic[i], set.springs[i].f_lo, set.springs[i].f_hi, margin);
    }
    if (next == states) {
      std::vector<double> corrections(count);
      for (std::size_t i = 0; i < count; ++i)
        corrections[i] = std::min(set.springs[i].f_hi, std::max(set.springs[i].f_lo, elastic[i])) - elastic[i];
      finish.corrections = std::move(corrections);
      return finish;
    }
    if (std::find(seen.begin(), seen.end(), next) != seen.end()) {
      std::vector<std::size_t> changing;
      for (std::size_t i = 0; i < count; ++i)
        if (next[i] != states[i]) changing.push_back(i);
      throw AnalysisError(AnalysisError::Message{
          "nonlinear Winkler soil: the set of springs in contact cycles without settling in load case " +
          std::to_string(load_case.id) + " (" + spring_list(set, changing) +
          " keep changing state); refine the springs or the loading"});
    }
    states = std::move(next);
  }
  return finish;
}

}  // namespace brq_analysis::nonlinear
