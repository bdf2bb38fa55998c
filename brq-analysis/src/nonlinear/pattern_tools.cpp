// Fixed-pattern triplet lists, the geometric template and the refactorisation slots.
#include "brq_analysis/nonlinear/pattern_tools.hpp"

#include <algorithm>
#include <utility>

#include "brq_assembly/assembly_error.hpp"
#include "brq_solver/blas.hpp"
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
  // Node by node rather than a sort of every bar's 144 positions: the column of a free component
  // of node p holds the free components of p and of every node a bar joins to p, and equations
  // ascend with the node position, so the rows come out sorted.
  const std::size_t nodes = dofs.n_full() / 6;
  std::vector<std::size_t> start(nodes + 1, 0);
  for (const brq_assembly::BarKinematics& bar : bars) {
    start[bar.node_or + 1] += 2;  // the other end, and the node itself
    start[bar.node_ex + 1] += 2;
  }
  for (std::size_t p = 0; p < nodes; ++p) start[p + 1] += start[p];
  std::vector<std::size_t> near(start[nodes]);
  std::vector<std::size_t> next(start.begin(), start.end() - 1);
  for (const brq_assembly::BarKinematics& bar : bars) {
    near[next[bar.node_or]++] = bar.node_ex;
    near[next[bar.node_or]++] = bar.node_or;
    near[next[bar.node_ex]++] = bar.node_or;
    near[next[bar.node_ex]++] = bar.node_ex;
  }
  std::vector<std::size_t> near_end(nodes);
  for (std::size_t p = 0; p < nodes; ++p) {
    const auto first = near.begin() + static_cast<std::ptrdiff_t>(start[p]);
    std::sort(first, near.begin() + static_cast<std::ptrdiff_t>(start[p + 1]));
    near_end[p] = static_cast<std::size_t>(std::unique(first, near.begin() + static_cast<std::ptrdiff_t>(start[p + 1])) - near.begin());
  }
  std::vector<std::size_t> rows_of_node;  // the rows shared by the columns of one node
  brq_solver::CscMatrix out;
  out.n = dofs.n_free;
  out.colptr.assign(out.n + 1, 0);
  for (std::size_t p = 0; p < nodes; ++p) {
    rows_of_node.clear();
    for (std::size_t k = start[p]; k < near_end[p]; ++k)
      for (std::size_t c = 0; c < 6; ++c)
        if (const std::optional<std::size_t> row = dofs.equation(6 * near[k] + c)) rows_of_node.push_back(*row);
    for (std::size_t c = 0; c < 6; ++c) {
      const std::optional<std::size_t> col = dofs.equation(6 * p + c);
      if (!col) continue;
      out.rowind.insert(out.rowind.end(), rows_of_node.begin(), rows_of_node.end());
      out.colptr[*col + 1] = out.rowind.size();
    }
  }
  out.values.assign(out.rowind.size(), 0.0);
  return out;
}

NewtonScratch::NewtonScratch(std::size_t n_free, std::size_t n_full)
    : load(n_free, 0.0), residual(n_free, 0.0), f_int(n_full, 0.0), u_trial(n_free, 0.0),
      rhs(n_free, 0.0) {}

brq_solver::SolveStatus analyse_kt(FactorSlots& slots, const brq_solver::CscMatrix& matrix) {
  using brq_solver::SparseLdlt;
  slots.symbolic.reset();
  slots.analysed_ahead = false;
  brq_solver::SolveResult<brq_solver::SharedSymbolic> analysis = SparseLdlt::symbolic(matrix);
  if (!analysis) return analysis.error();
  SparseLdlt::lay_out(analysis.value(), matrix, slots.layout);
  slots.symbolic = analysis.value();
  slots.analysed_ahead = true;
  return std::nullopt;
}

brq_solver::SolveStatus refactor_kt(FactorSlots& slots, const brq_solver::CscMatrix& matrix) {
  using brq_solver::SparseLdlt;
  if (slots.symbolic && slots.factor) return SparseLdlt::refactor(*slots.factor, *slots.symbolic, matrix, slots.layout);
  // An analysis analyse_kt laid out for this pattern serves; any other is made again.
  const bool ahead = std::exchange(slots.analysed_ahead, false);
  if (!slots.symbolic || !ahead || !slots.layout.holds(*slots.symbolic, matrix)) {
    brq_solver::SolveResult<brq_solver::SharedSymbolic> analysis = SparseLdlt::symbolic(matrix);
    if (!analysis) return analysis.error();
    slots.symbolic = analysis.value();
  }
  // A first refactorisation from no values is the factorisation on the analysis, bit for bit.
  brq_solver::LdltFactor factor;
  // The factor's values carry the dense kernels' read slack: a spare holds it too, or is not taken.
  if (slots.spare.capacity() >= slots.symbolic->get()->stored_value_count() + brq_solver::kKernelReadSlack) {
    factor.values = std::move(slots.spare);
    factor.values.clear();
  }
  if (brq_solver::SolveStatus failed = SparseLdlt::refactor(factor, *slots.symbolic, matrix, slots.layout)) return failed;
  slots.factor = std::move(factor);
  return std::nullopt;
}

}  // namespace brq_analysis::nonlinear
