// The temporal wind response with the time of its stages, for the benchmark.
#pragma once

#include "brq_analysis/wind/temporal.hpp"

namespace brq_analysis::wind::detail {

// Seconds.
struct TemporalTimes {
  double synthesis = 0.0;
  double force_rows = 0.0;   // building every step's force row
  double integration = 0.0;  // operators and stepping, force rows excluded
};

WindTimeResult temporal_wind_timed(const brq_model::Model& model, const TurbulenceField& turbulence,
                                   const WindField& field, std::uint64_t seed, std::uint64_t n_steps,
                                   const TemporalWindOptions& opts, double dt, TemporalTimes* times);

}  // namespace brq_analysis::wind::detail
