// Fabrication camber of deck nodes: vertical offsets of the target nodes are updated until the
// dead-load deformed profile meets the target profile; by c ← c − d on a frame, by Newton on the
// cables' camber sensitivity when cables carry the deck.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "brq_analysis/cable_static/cable_static.hpp"
#include "brq_analysis/results/static_results.hpp"
#include "brq_analysis/suspension/suspension_error.hpp"
#include "brq_model/model.hpp"

namespace brq_analysis::suspension {

struct CamberOptions {
  cable_static::CableStaticOptions inner;  // every cable-static pass
  std::uint32_t max_iterations = 30;       // camber updates allowed
  double tol_dev_rel = 1e-9;               // relative to the span scale
};

struct CamberTarget {
  brq_model::Id node = 0;
  double z = 0.0;
};

// The dead-load state of the converged pass: cable statics, or the linear solve of a frame.
using CamberState = std::variant<cable_static::CableStaticResults, StaticResults>;
std::string_view camber_state_name(const CamberState& state);  // "cable" or "linear"

struct CamberSolution {
  CamberState state;
  std::vector<double> camber;           // per target: fabrication offset, positive up
  std::vector<double> deviations;       // per target: deformed z − target
  std::vector<double> deviation_trace;  // largest |deviation| after each solve
  double max_deviation = 0.0;
  double span_scale = 1.0;
  std::uint64_t iterations = 0;         // camber updates performed
};

// Throws SuspensionError. A non-finite deviation never meets the tolerance.
CamberSolution solve_deck_camber(const brq_model::Model& model, std::span<const CamberTarget> targets,
                                 const CamberOptions& options);

}  // namespace brq_analysis::suspension
