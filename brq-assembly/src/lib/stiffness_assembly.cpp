// Global elastic stiffness: bar matrices in bar order, then the support springs.
#include "brq_assembly/global_matrices.hpp"

#include "bar_dofs.hpp"
#include "brq_model/interrupt.hpp"
#include "csc_build.hpp"

namespace brq_assembly {
namespace {

// Bars emitted between two looks for Ctrl-C: a few hundred microseconds.
constexpr std::size_t kBarsPerInterruptCheck = 1024;

}  // namespace

brq_solver::CscMatrix assemble_stiffness(std::span<const BarKinematics> bars, const DofMap& dofs,
                                         std::span<const SpringTriplet> springs) {
  // Bars in consecutive parts, the springs after the last bar.
  const std::size_t chunks = detail::chunk_count(bars.size());
  return detail::build_csc_chunked(dofs.n_free, chunks, [&](std::size_t c, auto&& sink) {
    for (std::size_t b = bars.size() * c / chunks; b < bars.size() * (c + 1) / chunks; ++b) {
      if (b % kBarsPerInterruptCheck == 0) brq_model::check_interrupt();
      detail::emit_element(global_matrix(bars[b]), detail::bar_equations(bars[b], dofs), sink);
    }
    if (c + 1 < chunks) return;
    for (const SpringTriplet& s : springs) {
      if (s.k == 0.0) continue;
      const auto row = dofs.equation(s.row);
      const auto col = dofs.equation(s.col);
      if (row && col) sink(*row, *col, s.k);
    }
  });
}

}  // namespace brq_assembly
