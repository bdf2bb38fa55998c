// Influence lines: the value of one effect (reaction, displacement, internal force) under a unit
// force at each node of a list of load nodes, from one factorisation of the stiffness, and the
// queries traffic placements are built from (ordinate, signed areas, moving convoy).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "brq_model/model.hpp"

namespace brq_analysis {

namespace influence {

// Reaction component `comp` (0..5 = dx..rz) at a node.
struct Reaction {
  brq_model::Id node = 0;
  std::size_t comp = 0;
  friend bool operator==(const Reaction&, const Reaction&) = default;
};

// Global displacement component `comp` (0..5) of a node.
struct Displacement {
  brq_model::Id node = 0;
  std::size_t comp = 0;
  friend bool operator==(const Displacement&, const Displacement&) = default;
};

// Internal force `component` (0..5 = N, Ty, Tz, Mx, My, Mz) at relative abscissa `xi` of a bar.
struct BarForce {
  std::size_t component = 0;
  brq_model::Id bar = 0;
  double xi = 0.0;
  friend bool operator==(const BarForce&, const BarForce&) = default;
};

}  // namespace influence

using InfluenceEffect = std::variant<influence::Reaction, influence::Displacement, influence::BarForce>;

// (offset along x from the convoy's reference point, load).
using Axle = std::pair<double, double>;

// A sampled piecewise-linear function of the global x coordinate. The samples stay in the
// caller's order; the queries assume `x` non-decreasing. All queries are read-only, never throw,
// and read only the first min(x.size(), values.size()) samples.
struct InfluenceLine {
  std::vector<std::uint64_t> load_nodes;  // as the caller listed them, duplicates kept
  std::vector<double> x;                  // global x of each load node
  std::vector<double> values;             // effect under a unit force at each load node

  // Linear interpolation; 0 outside [x.front(), x.back()]; the left sample at a jump.
  // NaN for a NaN position.
  double il_at(double position) const;

  // (positive area, negative area ≤ 0), zero crossings split exactly.
  std::pair<double, double> signed_integrals() const;

  // The same areas over the parts of the line left of `lo` and right of `hi`; lo > hi excludes
  // nothing (the whole line's areas), a NaN bound gives (NaN, NaN).
  std::pair<double, double> signed_integrals_excluding(double lo, double hi) const;

  // (max, min) of Σ load·il_at(r + offset) over max(steps, 1) + 1 equally spaced reference
  // positions r, from the front axle at the first sample to the rear axle at the last one.
  // NaN effects are ignored; when every position gives NaN (a NaN offset or load) the result is
  // (NaN, NaN).
  std::pair<double, double> moving_load_extreme(std::span<const Axle> axles, std::uint64_t steps) const;
};

// Unit columns solved per block of the sweep: bounds the right-hand sides and solutions held at
// once to n_free × this, whatever the number of load nodes.
inline constexpr std::size_t kInfluenceBatchColumns = 64;

// One unit case per load node (ids 1, 2, … in list order) on a load-free copy of `model`,
// validated, factored once and solved in fixed blocks of columns. Throws AnalysisError: cable
// elements (CableRegime), load_comp ≥ 6, validation, pipeline build, unit-load assembly, the
// residual gate, an effect naming a node or bar the model lacks or a component above 5
// ("assembly error: bad reference: …" / "assembly error: unsupported: …"), a non-finite ordinate.
InfluenceLine influence_line(const brq_model::Model& model, const InfluenceEffect& effect,
                             std::span<const std::uint64_t> load_nodes, std::size_t load_comp);

}  // namespace brq_analysis
