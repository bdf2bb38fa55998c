// The 13-point temperature grid 20, 100, 200, ..., 1200 °C shared by the concrete and steel fire
// tables, and its lookup: clamp to [20, 1200], a grid temperature falls into the interval that
// ends at it, linear interpolation; NaN runs through to the result.
#pragma once

#include <array>

namespace brq_fiber::material {

using TemperatureRow = std::array<double, 13>;

double clamp_theta(double theta);
double table_lookup(const TemperatureRow& row, double theta);

}  // namespace brq_fiber::material
