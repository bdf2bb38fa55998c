// Timing of the UnstructuredGrid and XDMF documents for a chain of bar cells with one
// displacement field per case and the six bar-force fields: MB/s of text, the peak memory of each
// run (in its own child process) and the final size against the up-front reserve.
//
// Build: make bench (the program lands in build-bench/bench/).
// Usage: viewer_files_bench [points...]   (default 100000 1000000; 10 cases)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "child_peak.hpp"
#include "brq_io/viewer_files.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCases = 10;

// Coordinates on a gently curved deck and displacements of realistic magnitude with full
// shortest-digit strings, so that the text is as long as a solved model's.
brq_io::VtuArrays chain(std::size_t n) {
  brq_io::VtuArrays a;
  a.points.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double s = 0.37 * static_cast<double>(i);
    a.points.push_back({s, 12.5 * std::sin(s / 800.0), 0.01 * static_cast<double>(i % 97)});
  }
  for (std::size_t i = 0; i + 1 < n; ++i) a.cells.push_back({i, i + 1});
  for (int c = 0; c < kCases; ++c) {
    brq_io::PointVector& field = a.vectors.emplace_back();
    field.name = "disp_case" + std::to_string(c + 1);
    field.values.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) * 1e-3 + c;
      field.values.push_back({1e-4 * std::sin(t), -2e-3 * std::cos(t), -1e-2 * std::sin(0.5 * t)});
    }
  }
  const char* names[] = {"N_case0", "Ty_case0", "Tz_case0", "Mx_case0", "My_case0", "Mz_case0"};
  for (int k = 0; k < 6; ++k) {
    brq_io::CellScalar& field = a.cell_fields.emplace_back();
    field.name = names[k];
    for (std::size_t i = 0; i < a.cells.size(); ++i) field.values.push_back(1e3 * std::cos(0.001 * i + k));
  }
  return a;
}

template <typename Write>
void time_document(const char* label, std::size_t n, std::size_t reserve_per_point, std::size_t reserve_base,
                   Write write) {
  run_in_child([&] {
    const brq_io::VtuArrays a = chain(n);
    const auto start = Clock::now();
    const std::string text = write(a);
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    const double mb = static_cast<double>(text.size()) / 1e6;
    const double reserve = static_cast<double>(reserve_base + reserve_per_point * n);
    std::printf("%-5s %8zu points  %8.1f MB  %6.3f s  %6.1f MB/s  size/reserve %5.1f", label, n, mb, s, mb / s,
                static_cast<double>(text.size()) / reserve);
  });
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(static_cast<std::size_t>(std::atoll(argv[i])));
  if (sizes.empty()) sizes = {100000, 1000000};
  std::printf("%d cases, 6 cell fields; peak includes the arrays themselves\n", kCases);
  for (const std::size_t n : sizes) {
    time_document("vtu", n, 64, 1024, [](const brq_io::VtuArrays& a) {
      return brq_io::vtu_string_with_cells(a.points, a.cells, a.vectors, a.cell_fields);
    });
    time_document("xdmf", n, 48, 1024, [](const brq_io::VtuArrays& a) {
      return brq_io::xdmf_string(a.points, a.cells, a.vectors, a.cell_fields);
    });
    run_in_child([&] {
      const brq_io::VtuArrays a = chain(n);
      std::printf("arrays alone %8zu points (%zu vector fields)", n, a.vectors.size());
    });
  }
}
