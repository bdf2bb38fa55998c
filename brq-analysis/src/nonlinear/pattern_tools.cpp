// Fixed-pattern triplet lists, the geometric template and the refactorisation slots.
#include "brq_analysis/nonlinear/pattern_tools.hpp"

#include "brq_assembly/assembly_error.hpp"
#include "brq_solver/sparse_ldlt.hpp"

namespace brq_analysis::nonlinear {

std::vector<brq_assembly::Triplet> csc_triplets(const brq_solver::CscMatrix& matrix, double scale) {
  std::vector<brq_assembly::Triplet> out;
  out.reserve(matrix.values.size());
  for (std::size_t c = 0; c < matrix.n; ++c) {
    for (std::size_t p = matrix.colptr[c]; p < matrix.colptr[c + 1]; ++p)
      out.push_back({matrix.rowind[p], c, scale * matrix.values[p]});
  }
  return out;
}

void write_kg_slots(const brq_solver::CscMatrix& templ, const brq_solver::CscMatrix& kg,
                    std::span<brq_assembly::Triplet> slots) {
  std::size_t slot = 0;
  for (std::size_t c = 0; c < templ.n; ++c) {
    std::size_t j = c < kg.n ? kg.colptr[c] : 0;
    const std::size_t end = c < kg.n ? kg.colptr[c + 1] : 0;
    for (std::size_t p = templ.colptr[c]; p < templ.colptr[c + 1]; ++p, ++slot) {
      if (j < end && kg.rowind[j] == templ.rowind[p]) {
        slots[slot].value = -kg.values[j];
        ++j;
      } else {
        slots[slot].value = -0.0;
      }
    }
    if (j != end)
      throw brq_assembly::AssemblyError::sparse_build(
          "geometric pattern escaped the structural template (KG subset invariant violated)");
  }
}

brq_solver::CscMatrix geometric_template(std::span<const brq_assembly::BarKinematics> bars,
                                         const brq_assembly::DofMap& dofs) {
  std::vector<brq_assembly::Triplet> list;
  list.reserve(bars.size() * 144);
  for (const brq_assembly::BarKinematics& bar : bars) {
    std::array<std::optional<std::size_t>, 12> eq;
    for (std::size_t c = 0; c < 6; ++c) {
      eq[c] = dofs.equation(6 * bar.node_or + c);
      eq[6 + c] = dofs.equation(6 * bar.node_ex + c);
    }
    for (std::size_t e = 0; e < 12; ++e)
      for (std::size_t f = 0; f < 12; ++f)
        if (eq[e] && eq[f]) list.push_back({*eq[e], *eq[f], 0.0});
  }
  return brq_assembly::csc_from_triplets(dofs.n_free, list);
}

NewtonScratch::NewtonScratch(std::size_t n_free, std::size_t n_full)
    : load(n_free, 0.0), residual(n_free, 0.0), f_int(n_full, 0.0), u_trial(n_free, 0.0),
      rhs(n_free, 0.0) {}

brq_solver::SolveStatus refactor_kt(FactorSlots& slots, const brq_solver::CscMatrix& matrix) {
  using brq_solver::SparseLdlt;
  if (slots.symbolic && slots.factor)
    return SparseLdlt::refactor(*slots.factor, *slots.symbolic, matrix);
  brq_solver::SolveResult<brq_solver::SharedSymbolic> analysis = SparseLdlt::symbolic(matrix);
  if (!analysis) return analysis.error();
  slots.symbolic = analysis.value();
  brq_solver::SolveResult<brq_solver::LdltFactor> factor =
      SparseLdlt::factor_with_symbolic(*slots.symbolic, matrix);
  if (!factor) return factor.error();
  slots.factor = std::move(factor).value();
  return std::nullopt;
}

}  // namespace brq_analysis::nonlinear
