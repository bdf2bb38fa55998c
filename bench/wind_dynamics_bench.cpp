// Timing of the dynamic wind analyses on a generated deck: 50 bars along x across the wind, each
// deck node carrying an outrigger along the wind (no station, only DOFs and mass).
//   buffeting [modes...]   spectral buffeting over the first modes of the frame (default 200 1000 2000),
//                          50 stations, 100 frequencies, per-frequency split of the stages
//   temporal [steps...]    ~1000 free DOFs, 50 stations, the given step counts (default 5000 10000
//                          20000), each in a child process with its peak memory
//   flutter                probe with 2, 4 and 8 modes, and the whole search
#include <tbb/global_control.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "brq_analysis/dynamics/modal.hpp"
#include "brq_analysis/wind/flutter.hpp"
#include "child_peak.hpp"
#include "brq_model/builder.hpp"
#include "wind/buffeting_profile.hpp"
#include "wind/temporal_profile.hpp"

namespace {

using namespace brq_analysis::wind;
using Clock = std::chrono::steady_clock;

constexpr int kDeckBars = 50;

// Deck nodes at x = 0, 6, ..., 300 m (height 20 m), each followed by its outrigger of `arm` nodes
// 1.5 m apart along y, so the numbering stays banded. Steel-like section in N and m; pinned ends.
brq_model::Model deck(int arm) {
  brq_model::ModelBuilder b;
  b.add_material(brq_model::Material{0, "steel", 2.1e11, 0.3, 7850.0, 9.81, std::nullopt});
  b.add_section(brq_model::SectionConstant{brq_model::Props{.sx = 0.5, .ix = 0.4, .iy = 0.3, .iz = 2.0}}, "box");
  b.add_section(brq_model::SectionConstant{brq_model::Props{.sx = 0.02, .ix = 2e-4, .iy = 1e-4, .iz = 1e-4}}, "arm");
  std::vector<brq_model::Id> deck_nodes;
  const auto bar = [&](brq_model::Id n1, brq_model::Id n2, brq_model::Id section) {
    brq_model::Bar x;
    x.n1 = n1;
    x.n2 = n2;
    x.section = section;
    x.material = 1;
    b.add_bar(x);
  };
  for (int i = 0; i <= kDeckBars; ++i) {
    const brq_model::Id node = b.add_node(6.0 * i, 0.0, 20.0);
    deck_nodes.push_back(node);
    brq_model::Id previous = node;
    for (int k = 1; k <= arm; ++k) {
      const brq_model::Id next = b.add_node(6.0 * i, 1.5 * k, 20.0);
      bar(previous, next, 2);
      previous = next;
    }
  }
  for (int i = 0; i < kDeckBars; ++i) bar(deck_nodes[i], deck_nodes[i + 1], 1);
  b.add_support(brq_model::Support{deck_nodes.front(), {true, true, true, true, false, false}, brq_model::SupportRigid{},
                                   std::nullopt});
  b.add_support(brq_model::Support{deck_nodes.back(), {false, true, true, true, false, false}, brq_model::SupportRigid{},
                                   std::nullopt});
  return b.model;
}

// Wind across the deck; the deck bars carry a bridge-deck section, the outriggers a small one.
WindField wind() {
  WindField f;
  f.profile.law = WindProfile::Power{35.0, 10.0, 0.16};
  f.direction = {0.0, 1.0, 0.0};
  f.rho = 1.225;
  f.default_aero = AeroSection{{{0.0, 0.8, 0.1, 0.02, 0.3, 5.5, 1.1}}, 20.0};
  return f;
}

TurbulenceField turbulence(std::uint64_t points) {
  TurbulenceField t;
  t.i_u.law = Turbulence::Constant{0.12};
  t.i_w.law = Turbulence::Constant{0.06};
  for (auto& row : t.length_scales) row = {50.0, 50.0, 50.0};
  t.length_scales[0][0] = 170.0;
  t.length_scales[2][0] = 15.0;
  t.coherence = {10.0, 8.0};
  t.grid = {0.005, 3.0, points};
  return t;
}

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void buffeting(const std::vector<std::size_t>& counts) {
  const brq_model::Model model = deck(8);
  auto t0 = Clock::now();
  const brq_analysis::dynamics::ModalResult modal = brq_analysis::dynamics::modal_analysis(model, {});
  std::printf("deck of %zu nodes: %zu modes in %.2f s\n", model.nodes.size(), modal.modes.size(), since(t0));
  const TurbulenceField t = turbulence(100);
  WindField f = wind();
  // Only the deck bars meet the wind: the outriggers run along it.
  for (std::size_t m : counts) {
    if (m > modal.modes.size()) continue;
    const std::vector<brq_analysis::dynamics::Mode> modes(modal.modes.begin(), modal.modes.begin() + m);
    detail::BuffetingTimes times;
    t0 = Clock::now();
    const WindSpectralResult r = detail::spectral_buffeting_timed(model, modes, t, f, true, 0.01, 600.0, &times);
    const double total = since(t0);
    const double per = 1e3 / static_cast<double>(r.frequencies.size());
    std::printf("buffeting %4zu modes, 50 stations, 100 frequencies: %7.2f s; per frequency (ms): S_vv %.3f  G %.3f  "
                "S_QQ %.3f  PSD %.3f  C0/C2 %.3f\n",
                m, total, times.s_vv * per, times.g * per, times.s_qq * per, times.psd * per, times.moments * per);
  }
}

void temporal(const std::vector<std::size_t>& steps) {
  const brq_model::Model model = deck(3);
  const TurbulenceField t = turbulence(10);
  TemporalWindOptions opts{0.02, 0.002, 2.0, 200, {}};
  for (std::size_t n : steps)
    run_in_child([&] {
      detail::TemporalTimes times;
      const auto t0 = Clock::now();
      const WindTimeResult r = detail::temporal_wind_timed(model, t, wind(), 7, n, opts, 0.05, &times);
      std::printf("temporal %zu DOFs, 50 stations, %6zu steps: %7.2f s (synthesis %.2f, force rows %.2f, integration "
                  "%.2f); max rms %.4g\n",
                  r.mean.size(), n, since(t0), times.synthesis, times.force_rows, times.integration,
                  *std::max_element(r.rms.begin(), r.rms.end()));
    });
}

void flutter() {
  const brq_model::Model model = deck(0);
  const std::size_t n_full = 6 * model.nodes.size();
  WindField f = wind();
  f.default_aero->b_ref = 20.0;
  const AeroDerivatives plate{AeroDerivatives::FlatPlate{}};
  // Mass-normalised heave and twist modes of the deck (sine half-waves), 12 t/m and 1500 t·m²/m,
  // 0.3 to 1.05 Hz: the stability test takes every mode's aerodynamics at the critical branch's
  // frequency, so a much wider spread lets the apparent mass overturn the lowest heave stiffness.
  std::vector<brq_analysis::dynamics::Mode> modes;
  for (int k = 1; k <= 4; ++k)
    for (int kind = 0; kind < 2; ++kind) {
      brq_analysis::dynamics::Mode m;
      m.shape.assign(n_full, 0.0);
      const double mass = kind == 0 ? 12000.0 : 1.5e6;
      for (int i = 0; i <= kDeckBars; ++i)
        m.shape[6 * i + (kind == 0 ? 2 : 3)] =
            std::sqrt(2.0 / (mass * 300.0)) * std::sin(std::numbers::pi * k * i / kDeckBars);
      m.omega = 2.0 * std::numbers::pi * (kind == 0 ? 0.2 + 0.1 * k : 0.45 + 0.15 * k);
      modes.push_back(m);
    }
  for (std::size_t n : {2u, 4u, 8u}) {
    const std::vector<brq_analysis::dynamics::Mode> subset(modes.begin(), modes.begin() + n);
    const auto t0 = Clock::now();
    const FlutterResult r = flutter_speed(model, subset, f, plate, {5.0, 150.0, 30}, 0.005);
    std::printf("flutter %zu modes, 50 stations: search %.3f s, u_cr %.4f m/s, mode %zu, %.4f Hz\n", n, since(t0),
                r.u_cr, r.mode, r.freq);
    // One probe at 80 % of the critical speed, on the stations the search uses.
    std::vector<FlutterStation> stations;
    for (int i = 0; i < kDeckBars; ++i) {
      FlutterStation s{{}, {}, 0.8 * r.u_cr, 20.0, 1.225, 6.0};
      for (const auto& m : subset) {
        s.heave.push_back(0.5 * (m.shape[6 * i + 2] + m.shape[6 * (i + 1) + 2]));
        s.twist.push_back(0.5 * (m.shape[6 * i + 3] + m.shape[6 * (i + 1) + 3]));
      }
      stations.push_back(s);
    }
    double omega_ref = 0.0;
    std::vector<double> hats;
    for (const auto& m : subset) omega_ref = std::max(omega_ref, m.omega);
    for (const auto& m : subset) hats.push_back(m.omega / omega_ref);
    const int repeats = 20;
    const auto t1 = Clock::now();
    for (int i = 0; i < repeats; ++i) flutter_probe(stations, plate, hats, n, 0.005, omega_ref, 0.8 * r.u_cr);
    std::printf("  probe: %.3f ms\n", 1e3 * since(t1) / repeats);
  }
}

std::vector<std::size_t> sizes(int argc, char** argv, std::vector<std::size_t> fallback) {
  std::vector<std::size_t> out;
  for (int i = 2; i < argc; ++i) out.push_back(static_cast<std::size_t>(std::atol(argv[i])));
  return out.empty() ? fallback : out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
  if (what == "buffeting") buffeting(sizes(argc, argv, {200, 1000, 2000}));
  else if (what == "temporal") temporal(sizes(argc, argv, {5000, 10000, 20000}));
  else if (what == "flutter") flutter();
  else {
    std::fprintf(stderr, "usage: wind_dynamics_bench buffeting|temporal|flutter [sizes...]\n");
    return 2;
  }
}
