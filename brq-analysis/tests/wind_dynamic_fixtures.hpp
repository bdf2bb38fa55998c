// A horizontal bar under a uniform wind across it, the turbulence of the dynamic wind tests and
// native mode records, for the buffeting and temporal wind tests.
#pragma once

#include <cstddef>
#include <vector>

#include "brq_analysis/dynamics/modal.hpp"
#include "brq_analysis/wind/spectra.hpp"
#include "frame_fixtures.hpp"

namespace wind_fixtures {

using namespace brq_analysis::wind;

// U = 30 m/s at every height, wind along `direction`, every bar with (cd, cl, cm, slopes) on B = 2.
inline WindField uniform_field(Vec3 direction, std::array<double, 6> coeffs) {
  WindField f;
  f.profile.law = WindProfile::Power{30.0, 10.0, 0.0};
  f.direction = direction;
  f.rho = 1.25;
  f.default_aero = AeroSection{{{0.0, coeffs[0], coeffs[1], coeffs[2], coeffs[3], coeffs[4], coeffs[5]}}, 2.0};
  return f;
}

inline TurbulenceField turbulence(double i_u, double i_w, double n_min, double n_max, std::uint64_t points) {
  TurbulenceField t;
  t.i_u.law = Turbulence::Constant{i_u};
  t.i_w.law = Turbulence::Constant{i_w};
  for (auto& row : t.length_scales) row = {1.0, 1.0, 1.0};
  t.length_scales[0][0] = 100.0;
  t.length_scales[2][0] = 10.0;
  t.spectrum = TurbulenceSpectrum::Kaimal;
  t.coherence = {10.0, 10.0};
  t.grid = {n_min, n_max, points};
  return t;
}

// A 4 m bar along x at height 10 from a fixed node 1 to node 2, whose free components are `free`.
inline brq_model::Model tip_bar(brq_model::Flags6 free, double density = 0.0) {
  frame_fixtures::Builder b;
  if (density > 0.0) b.model.materials[0].rho = density;
  b.node(0.0, 0.0, 10.0);
  b.node(4.0, 0.0, 10.0);
  b.bar(1, 2);
  b.support(1, frame_fixtures::kFixed);
  brq_model::Flags6 blocked{};
  for (std::size_t c = 0; c < 6; ++c) blocked[c] = !free[c];
  b.support(2, blocked);
  return b.model;
}

// Extends a tip_bar case by a bar 2 from node 2 to a new node 3 at (x, 0, 10) that carries no
// section: the default section becomes bar 1's own, the mode shapes gain node 3 at rest.
inline void add_bar_without_section(brq_model::Model& model, std::vector<brq_analysis::dynamics::Mode>& modes,
                                    WindField& field, double x) {
  model.nodes.push_back({3, {x, 0.0, 10.0}});
  brq_model::Bar extra = model.bars[0];
  extra.id = 2;
  extra.n1 = 2;
  extra.n2 = 3;
  model.bars.push_back(extra);
  for (auto& m : modes) m.shape.resize(18, 0.0);
  field.bar_aero[1] = *field.default_aero;
  field.default_aero.reset();
}

// A native mode with the given full-layout entries.
inline brq_analysis::dynamics::Mode mode(std::size_t n_full, double omega,
                                         std::vector<std::pair<std::size_t, double>> entries) {
  brq_analysis::dynamics::Mode m;
  m.shape.assign(n_full, 0.0);
  for (const auto& [i, v] : entries) m.shape[i] = v;
  m.omega = omega;
  return m;
}

}  // namespace wind_fixtures
