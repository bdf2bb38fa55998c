// Timing of the solid polygon properties at 5,000 to 40,000 vertices: a circle, a hollow circle
// (its void's vertices and edges tested against the exterior), a half disc (a fine arc closed by
// one long chord), a plate with square holes (each void against its neighbours), a slab with
// deep ribs whose ends are fine arcs (long sides among short edges; ducts in the slab, whose ray
// casts pass over the ribs) and a square with a large round hole and ducts in its corners (a
// large void beside many small ones). Each time is the best of five runs; the last column is the
// time over the time at a quarter of the vertices (about 4 when the tests grow as the vertices
// do).
//
// Build: make bench (from the repository root; the program lands in build-bench/bench/).
// Usage: polygon_section_bench
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "brq_thinwall/polygon.hpp"

namespace {

using brq_thinwall::Point;
using brq_thinwall::polygon::Polygon;
using Clock = std::chrono::steady_clock;

std::vector<Point> arc(std::size_t n, double radius, double cy, double cz, double turn) {
  std::vector<Point> ring;
  for (std::size_t k = 0; k < n; ++k) {
    const double t = turn * static_cast<double>(k) / static_cast<double>(n);
    ring.push_back({cy + radius * std::cos(t), cz + radius * std::sin(t)});
  }
  return ring;
}

Polygon make(const std::string& kind, std::size_t n) {
  constexpr double kTurn = 2.0 * std::numbers::pi;
  if (kind == "circle") return {arc(n, 1.0, 0.0, 0.0, kTurn), {}};
  if (kind == "hollow circle") return {arc(n / 2, 1.0, 0.0, 0.0, kTurn), {arc(n / 2, 0.5, 0.01, -0.02, kTurn)}};
  if (kind == "half disc")
    return {arc(n, 1.0, 0.0, 0.0, std::numbers::pi * static_cast<double>(n) / static_cast<double>(n - 1)), {}};
  if (kind == "ribbed slab") {
    // Ribs 0.5 wide, 50 deep, 1 apart, each end a fine arc of 8 edges; a duct in the slab
    // between each two ribs.
    Polygon slab{{{0.0, 1.0}}, {}};
    const std::size_t ribs = n / 19;
    for (std::size_t k = 0; k < ribs; ++k) {
      const double y = static_cast<double>(k);
      slab.exterior.push_back({y, 0.0});
      for (int f = 0; f <= 8; ++f) {
        const double t = std::numbers::pi * (1.0 - f / 8.0);
        slab.exterior.push_back({y + 0.25 + 0.25 * std::cos(t), -50.0 - 0.25 * std::sin(t)});
      }
      slab.exterior.push_back({y + 0.5, 0.0});
      if (k + 1 < ribs) slab.voids.push_back(arc(8, 0.1, y + 0.75, 0.5, kTurn));
    }
    slab.exterior.push_back({static_cast<double>(ribs), 1.0});
    return slab;
  }
  if (kind == "ducts, hole") {
    Polygon square{{{-2.0, -2.0}, {2.0, -2.0}, {2.0, 2.0}, {-2.0, 2.0}}, {arc(n / 2, 1.0, 0.0, 0.0, kTurn)}};
    const std::size_t side = static_cast<std::size_t>(std::sqrt(static_cast<double>(n) / 16.0));
    for (std::size_t k = 0; k < side * side; ++k) {
      const double step = 0.2 / static_cast<double>(side);
      square.voids.push_back(arc(8, step / 3.0, 0.75 + step * static_cast<double>(k % side),
                                 0.75 + step * static_cast<double>(k / side), kTurn));
    }
    return square;
  }
  const std::size_t side = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(n) / 4.0)));
  const double far = static_cast<double>(side) + 1.0;
  Polygon plate{{{-1.0, -1.0}, {far, -1.0}, {far, far}, {-1.0, far}}, {}};
  for (std::size_t k = 0; 4 * (k + 1) <= n; ++k) {
    const double y = static_cast<double>(k % side), z = static_cast<double>(k / side);
    plate.voids.push_back({{y, z}, {y + 0.4, z}, {y + 0.4, z + 0.4}, {y, z + 0.4}});
  }
  return plate;
}

double best_of_five(const Polygon& p) {
  double best = 1e300;
  for (int run = 0; run < 5; ++run) {
    const auto t0 = Clock::now();
    const double area = p.solid_props().area;
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    if (!(area > 0.0)) std::printf("unexpected area %g\n", area);
  }
  return best;
}

}  // namespace

int main() {
  std::printf("%-14s %8s %12s %10s\n", "polygon", "vertices", "seconds", "x quarter");
  for (const std::string kind : {"circle", "hollow circle", "half disc", "plate, holes", "ribbed slab", "ducts, hole"}) {
    std::map<std::size_t, double> seconds;
    for (const std::size_t n : {2'500u, 5'000u, 10'000u, 20'000u, 40'000u}) {
      seconds[n] = best_of_five(make(kind, n));
      if (n < 5'000) continue;
      if (seconds.count(n / 4))
        std::printf("%-14s %8zu %12.6f %10.2f\n", kind.c_str(), n, seconds[n], seconds[n] / seconds[n / 4]);
      else
        std::printf("%-14s %8zu %12.6f %10s\n", kind.c_str(), n, seconds[n], "");
    }
  }
}
