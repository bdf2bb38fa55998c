// `BuffetingStation` and the quasi-steady buffeting force algebra as module functions: the force
// map, the force cross-spectrum from given matrices and the same from stations directly.
#include <array>
#include <string>
#include <vector>

#include "brq_analysis/wind/spectra.hpp"
#include "brq_py/wind.hpp"

namespace brasquel {

namespace {

namespace wind = brq_analysis::wind;
using wind::BuffetingStation;
using wind::DenseMatrix;

BuffetingStation make_station(const wind::WindPoint& point, const std::array<double, 6>& coeffs, double b_ref,
                              double rho) {
  return BuffetingStation{point, coeffs, b_ref, rho};
}
constexpr Method kBuffetingStationNew{
    Sig{"BuffetingStation", instance_copy<wind::WindPoint, wind_point_class>("point"),
        arg("coeffs", convert::f64_tuple<6>), f64("b_ref"), f64("rho", 1.225)},
    &make_station};

ClassSpec buffeting_station_spec() {
  return {.name = "BuffetingStation",
          .doc = "A wind point with its aerodynamics at the mean incidence: coefficients (C_D, C_L, C_M,\n"
                 "C_D', C_L', C_M'), reference width and air density (`brasquel.BuffetingStation`).",
          .init = constructor<BuffetingStation, kBuffetingStationNew>()};
}

std::vector<BuffetingStation> station_list(PyObject* object) {
  return convert::list(object, copy_arg<BuffetingStation, buffeting_station_class>);
}

// A matrix as a list of rows: as many columns as the first row holds, every row alike.
std::vector<std::vector<double>> row_list(PyObject* object) { return convert::list(object, convert::f64_list); }

DenseMatrix dense(const std::vector<std::vector<double>>& rows) {
  DenseMatrix matrix;
  matrix.rows = rows.size();
  matrix.cols = rows.empty() ? 0 : rows.front().size();
  matrix.values.reserve(matrix.rows * matrix.cols);
  for (const std::vector<double>& row : rows) {
    if (row.size() != matrix.cols) throw TextError("matrix rows must all have the same length");
    matrix.values.insert(matrix.values.end(), row.begin(), row.end());
  }
  return matrix;
}

Ref buffeting_force_map(const std::vector<BuffetingStation>& stations, double n) {
  return mat_to_rows(wind_call([&] { return wind::buffeting_force_map(stations, n); }));
}
constexpr Method kBuffetingForceMap{
    Sig{"buffeting_force_map", arg("stations", station_list), f64("n")}, &buffeting_force_map,
    "The block-diagonal 3N × 3N map B_A from velocity fluctuations (u, v, w) to forces per length\n"
    "(drag, lift, moment) of every station; the same at every valid frequency `n`."};

Ref force_cross_psd(const std::vector<std::vector<double>>& b_a, const std::vector<std::vector<double>>& s_vv) {
  const DenseMatrix map = dense(b_a);
  const DenseMatrix velocities = dense(s_vv);
  return mat_to_rows(wind_call([&] { return wind::force_cross_psd(map, velocities); }));
}
constexpr Method kForceCrossPsd{Sig{"force_cross_psd", arg("b_a", row_list), arg("s_vv", row_list)},
                                &force_cross_psd, "S_FF = B_A · S_vv · B_Aᵀ of two square matrices of one size."};

Ref buffeting_force_psd(const std::vector<BuffetingStation>& stations, const std::string& spectrum, double c_y,
                        double c_z, double n) {
  const wind::TurbulenceSpectrum model = spectrum_word(spectrum);
  return mat_to_rows(wind_call([&] { return wind::buffeting_force_psd(stations, model, c_y, c_z, n); }));
}
constexpr Method kBuffetingForcePsd{
    Sig{"buffeting_force_psd", arg("stations", station_list), str("spectrum"), f64("c_y"), f64("c_z"), f64("n")},
    &buffeting_force_psd,
    "The 3N × 3N force cross-spectrum of the stations at frequency `n`: the force map applied to\n"
    "their cross-spectral velocity matrix (coherence over the global Y and Z separations)."};

}  // namespace

ClassDef& buffeting_station_class() { return class_def<BuffetingStation, buffeting_station_spec>(); }

PyMethodDef* buffeting_force_map_function() { return function_def<kBuffetingForceMap>(); }
PyMethodDef* force_cross_psd_function() { return function_def<kForceCrossPsd>(); }
PyMethodDef* buffeting_force_psd_function() { return function_def<kBuffetingForcePsd>(); }

}  // namespace brasquel
