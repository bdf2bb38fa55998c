// Delaunay triangulation timing: uniform random points and a regular node grid (many co-circular
// points), at the sizes given on the command line (default 1e4 1e5 1e6).
// Usage: delaunay_bench [n...]
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "brq_analysis/delaunay/delaunay.hpp"

namespace {

using brq_analysis::delaunay::Point;

// The fixed seed makes every run produce the same points for a given n. Coordinates lie in [0,
// 1000).
std::vector<Point> random_points(std::size_t n) {
  std::mt19937_64 rng(12345);
  std::uniform_real_distribution<double> u(0.0, 1000.0);
  std::vector<Point> pts(n);
  for (auto& p : pts) p = {u(rng), u(rng)};
  return pts;
}

std::vector<Point> grid_points(std::size_t n) {
  // The grid has side = floor(sqrt(n)) points per side, so the point count is side squared. For
  // example, n = 1e5 gives side 316 and 99856 points, which is why run reports pts.size() rather
  // than n.
  const auto side = static_cast<std::size_t>(std::sqrt(static_cast<double>(n)));
  std::vector<Point> pts;
  pts.reserve(side * side);
  for (std::size_t i = 0; i < side; ++i)
    for (std::size_t j = 0; j < side; ++j) pts.push_back({2.5 * static_cast<double>(i), 1.5 * static_cast<double>(j)});
  return pts;
}

void run(const char* label, const std::vector<Point>& pts) {
  const auto t0 = std::chrono::steady_clock::now();
  const auto tris = brq_analysis::delaunay::delaunay_hilbert(pts);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  // The time per point divides by the actual point count. The peak RSS is the process's high-water
  // mark, so later lines include the peaks of earlier sizes.
  std::printf("%-8s n = %9zu  triangles = %9zu  %8.3f s  %6.2f us/point  peak RSS %6.0f MB\n", label, pts.size(),
              tris.size(), s, 1e6 * s / static_cast<double>(pts.size()), static_cast<double>(ru.ru_maxrss) / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> sizes;
  // Sizes are parsed with atof, so forms such as 1e6 are accepted.
  for (int i = 1; i < argc; ++i) sizes.push_back(static_cast<std::size_t>(std::atof(argv[i])));
  if (sizes.empty()) sizes = {10000, 100000, 1000000};
  for (std::size_t n : sizes) {
    run("random", random_points(n));
    run("grid", grid_points(n));
  }
}
