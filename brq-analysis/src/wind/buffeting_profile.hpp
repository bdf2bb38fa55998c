// Spectral buffeting with the time of its frequency-loop stages, for the benchmark.
#pragma once

#include "brq_analysis/wind/buffeting.hpp"

namespace brq_analysis::wind::detail {

// Seconds summed over the frequencies.
struct BuffetingTimes {
  double s_vv = 0.0;     // velocity cross-spectra
  double g = 0.0;        // force map projected on the modes
  double s_qq = 0.0;     // modal force cross-spectrum
  double psd = 0.0;      // response PSD of every DOF
  double moments = 0.0;  // C0 and C2
};

WindSpectralResult spectral_buffeting_timed(const brq_model::Model& model, std::span<const dynamics::Mode> modes,
                                            const TurbulenceField& turbulence, const WindField& field,
                                            bool aeroelastic, double zeta, double gust_period, BuffetingTimes* times);

}  // namespace brq_analysis::wind::detail
