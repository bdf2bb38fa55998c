/*
 * Clamps a temperature into 20–1200 °C and interpolates a 13-entry row linearly between the two
 * grid points around it.
 */
#include "material/temperature_table.hpp"

#include <algorithm>
#include <cstddef>

namespace brq_fiber::material {

namespace {
double grid_temperature(std::size_t i) { return i == 0 ? 20.0 : 100.0 * static_cast<double>(i); }
}  // namespace

double clamp_theta(double theta) { return std::clamp(theta, 20.0, 1200.0); }

double table_lookup(const TemperatureRow& row, double theta) {
  const double t = clamp_theta(theta);
  std::size_t i = 0;
  while (i < 11 && !(t <= grid_temperature(i + 1))) ++i;
  const double t0 = grid_temperature(i), t1 = grid_temperature(i + 1);
  return row[i] + (t - t0) * (row[i + 1] - row[i]) / (t1 - t0);
}

}  // namespace brq_fiber::material
