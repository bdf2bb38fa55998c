// Quasi-steady buffeting forces: the station force blocks and the force cross-spectral matrix.
#include <cmath>

#include "brq_analysis/wind/spectra.hpp"
#include "brq_analysis/wind/wind_error.hpp"
#include "brq_model/number_text.hpp"

namespace brq_analysis::wind {

using brq_model::fmt;

// Checks the point first, then b_ref, air density and the coefficients, throwing at the first
// failure. The negated comparisons also reject NaN.
void BuffetingStation::validate(const BuffetingStation& station) {
  WindPoint::validate(station.point);
  if (!std::isfinite(station.b_ref) || !(station.b_ref > 0.0))
    throw WindError::detail(WindErrorKind::AeroSectionInvalid, fmt("b_ref must be finite and > 0 (got {})", station.b_ref));
  if (!std::isfinite(station.rho) || !(station.rho > 0.0)) throw WindError::air_density(station.rho);
  for (double c : station.coeffs)
    if (!std::isfinite(c)) throw WindError::detail(WindErrorKind::AeroSectionInvalid, "aerodynamic coefficients must be finite");
}

// Rows are drag, lift and moment; columns are the u, v and w fluctuations; qb = ½ρu²b. The v
// column is always zero. Example: ρ = 1.25, u = 20 and b = 10 give qb = 2500, so the drag-u entry
// is 250·cd.
std::array<std::array<double, 3>, 3> BuffetingStation::force_block(const BuffetingStation& s) {
  const double u = s.point.u;
  const double b = s.b_ref;
  const double qb = 0.5 * s.rho * u * u * b;
  const auto& [cd, cl, cm, cd_slope, cl_slope, cm_slope] = s.coeffs;
  return {{{2.0 * cd * qb / u, 0.0, (cd_slope - cl) * qb / u},
           {2.0 * cl * qb / u, 0.0, (cl_slope + cd) * qb / u},
           {2.0 * cm * b * qb / u, 0.0, cm_slope * b * qb / u}}};
}

// The frequency is checked even though the blocks do not depend on it. Station k fills the
// diagonal 3 × 3 block at offset 3k, and everything else stays zero.
DenseMatrix buffeting_force_map(const std::vector<BuffetingStation>& stations, double n) {
  if (!std::isfinite(n) || !(n > 0.0))
    throw WindError::detail(WindErrorKind::WindPointInvalid, fmt("frequency n must be finite and > 0 (got {})", n));
  for (const BuffetingStation& s : stations) BuffetingStation::validate(s);
  DenseMatrix map = DenseMatrix::zeros(3 * stations.size(), 3 * stations.size());
  for (std::size_t k = 0; k < stations.size(); ++k) {
    const auto block = BuffetingStation::force_block(stations[k]);
    for (std::size_t r = 0; r < 3; ++r)
      for (std::size_t c = 0; c < 3; ++c) map(3 * k + r, 3 * k + c) = block[r][c];
  }
  return map;
}

// After checking that both matrices are square and of matching size, forms B_a·S_vv·B_aᵀ with two
// dense products.
DenseMatrix force_cross_psd(const DenseMatrix& b_a, const DenseMatrix& s_vv) {
  const auto fail = [](const std::string& text) { return WindError::detail(WindErrorKind::MatrixDimensions, text); };
  if (b_a.rows != b_a.cols) throw fail(fmt("B_a must be square (got {}x{})", b_a.rows, b_a.cols));
  if (s_vv.rows != s_vv.cols) throw fail(fmt("S_vv must be square (got {}x{})", s_vv.rows, s_vv.cols));
  if (b_a.rows != s_vv.rows)
    throw fail(fmt("B_a ({}x{}) and S_vv ({}x{}) must match", b_a.rows, b_a.cols, s_vv.rows, s_vv.cols));
  return dense_mul(dense_mul(b_a, s_vv), dense_transpose(b_a));
}

// Builds the velocity cross-spectrum at the stations' own points, then maps it through the
// stations' force blocks.
DenseMatrix buffeting_force_psd(const std::vector<BuffetingStation>& stations, TurbulenceSpectrum spectrum, double c_y,
                                double c_z, double n) {
  std::vector<WindPoint> points;
  points.reserve(stations.size());
  for (const BuffetingStation& s : stations) points.push_back(s.point);
  const DenseMatrix s_vv = cross_spectral_velocity(points, spectrum, c_y, c_z, n);
  return force_cross_psd(buffeting_force_map(stations, n), s_vv);
}

}  // namespace brq_analysis::wind
