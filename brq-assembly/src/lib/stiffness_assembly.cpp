// Global elastic stiffness: bar matrices in bar order, then the support springs.
#include "brq_assembly/global_matrices.hpp"

#include "bar_dofs.hpp"
#include "csc_build.hpp"

namespace brq_assembly {

brq_solver::CscMatrix assemble_stiffness(std::span<const BarKinematics> bars, const DofMap& dofs,
                                         std::span<const SpringTriplet> springs) {
  return detail::build_csc(dofs.n_free, [&](auto&& sink) {
    for (const BarKinematics& bar : bars) detail::emit_element(bar.k_global, detail::bar_equations(bar, dofs), sink);
    for (const SpringTriplet& s : springs) {
      if (s.k == 0.0) continue;
      const auto row = dofs.equation(s.row);
      const auto col = dofs.equation(s.col);
      if (row && col) sink(*row, *col, s.k);
    }
  });
}

}  // namespace brq_assembly
