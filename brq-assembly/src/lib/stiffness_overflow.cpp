// The assembled stiffness of a model of finite values: where an entry is not finite, the bar or
// the node whose stiffness passed the largest finite number.
#include <algorithm>
#include <cmath>
#include <string>

#include "bar_dofs.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_assembly/global_matrices.hpp"
#include "brq_assembly/overflow_names.hpp"
#include "brq_model/number_text.hpp"

namespace brq_assembly {
namespace {

bool finite_matrix(const brq_elements::Mat12& m) {
  return std::all_of(m.begin(), m.end(), [](double x) { return std::isfinite(x); });
}

// Whether the bar puts a value that is not finite into the matrix (a free row and column).
bool bar_overflows(const BarKinematics& bar, const DofMap& dofs) {
  const auto eqs = detail::bar_equations(bar, dofs);
  const brq_elements::Mat12& k = global_matrix(bar);
  for (std::size_t i = 0; i < 12; ++i)
    for (std::size_t j = 0; j < 12; ++j)
      if (eqs[i] && eqs[j] && !std::isfinite(k[12 * i + j])) return true;
  return false;
}

// What carried the bar's matrix past the largest finite number, from its element outwards.
std::string bar_overflow_cause(const BarKinematics& kin, const brq_model::Bar& bar) {
  if (!finite_matrix(*kin.k_local))
    return "computing its element stiffness passes the largest finite number (check its length between its "
           "ends, its section and its material)";
  if (has_soil(bar) && !finite_matrix(soil_stiffness(bar, kin.length)))
    return "its soil bed's stiffness passes the largest finite number";
  if (kin.ecc) return "its end offsets take its stiffness past the largest finite number";
  return "its stiffness in global axes passes the largest finite number";
}

}  // namespace

void refuse_overflowed_stiffness(const brq_solver::CscMatrix& k, std::span<const BarKinematics> bars,
                                 const DofMap& dofs, const brq_model::Model& model, const brq_model::Index& index) {
  const auto first = std::find_if(k.values.begin(), k.values.end(), [](double x) { return !std::isfinite(x); });
  if (first == k.values.end()) return;
  for (const BarKinematics& bar : bars) {
    if (!bar_overflows(bar, dofs)) continue;
    const brq_model::Bar& record = model.bars.at(bar.bar);
    throw AssemblyError::overflow(brq_model::fmt("bar {}: {}", record.id, bar_overflow_cause(bar, record)));
  }
  // Every bar's matrix is finite: a sum of them and the springs is not.
  const std::size_t p = static_cast<std::size_t>(first - k.values.begin());
  const std::size_t column = static_cast<std::size_t>(std::upper_bound(k.colptr.begin(), k.colptr.end(), p) - k.colptr.begin()) - 1;
  const std::size_t row = k.rowind[p];
  const std::string at = row == column ? brq_model::fmt("on {}", equation_name(dofs, index, row))
                                       : brq_model::fmt("coupling {} with {}", equation_name(dofs, index, row),
                                                        equation_name(dofs, index, column));
  throw AssemblyError::overflow(brq_model::fmt("the stiffness terms {} sum past the largest finite number", at));
}

}  // namespace brq_assembly
