// Soil that yields, by initial-stress passes on one factorisation: nonlinear Winkler springs whose
// reaction is clamped to [f_lo, f_hi], and pseudo-plastic caps on the mean pressure of a bar's
// elastic bed. Each pass solves the case plus correction loads (clamped minus elastic reaction);
// a case is done when the corrections stop changing. Where the passes crawl, the springs' case is
// finished by a search of the set of springs in contact (Newton steps that move every wrong spring
// at once, each a numeric refactorisation on one symbolic analysis); every linear solve counts as a
// pass against the limit. Every case of the model is solved on its own and comes back
// non-superposable.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "brq_analysis/results/static_results.hpp"
#include "brq_model/model.hpp"
#include "brq_model/soil.hpp"

namespace brq_analysis {

using SoilSpring = brq_model::SoilSpring;
using BarSoilCap = brq_model::BarSoilCap;
using SoilAxis = brq_model::SoilAxis;

// Passes allowed per load case when no cap is given.
inline constexpr std::uint64_t kSoilPassLimit = 2000;

// A spring's stiffness is that of the first elastic diagonal support at its node with a stiffness
// on its component (0 when none), acting in the node's support frame. Throws AnalysisError, with
// "no equilibrium in load case {}" when no set of springs can carry a case's loads (a part that
// floats free once its springs lift is carried, resting on them, when they can balance it).
StaticResults solve_static_plastic_soil_capped(const brq_model::Model& model,
                                               std::span<const SoilSpring> springs,
                                               std::optional<std::uint64_t> cap);

// Caps act on the bar's local axis; the bed is the bar's uniform Winkler bed. Throws AnalysisError.
StaticResults solve_static_plastic_soil_bars_capped(const brq_model::Model& model,
                                                    std::span<const BarSoilCap> caps,
                                                    std::optional<std::uint64_t> cap);

}  // namespace brq_analysis
