// Sums on a fixed structure: each stored entry adds its sources in their list order, entry by
// entry on the worker pool, so the values never depend on the number of threads.
#include "brq_analysis/nonlinear/fixed_pattern.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>

#include "brq_assembly/assembly_error.hpp"
#include "brq_assembly/global_matrices.hpp"
#include "brq_model/ordered_parallel.hpp"

namespace brq_analysis::nonlinear {
namespace {

std::size_t stored_position(const brq_solver::CscMatrix& m, std::size_t row, std::size_t col) {
  const auto first = m.rowind.begin() + static_cast<std::ptrdiff_t>(m.colptr[col]);
  const auto last = m.rowind.begin() + static_cast<std::ptrdiff_t>(m.colptr[col + 1]);
  const auto at = std::lower_bound(first, last, row);
  if (at == last || *at != row)
    throw brq_assembly::AssemblyError::sparse_build("entry outside the fixed structure");
  return static_cast<std::size_t>(at - m.rowind.begin());
}

}  // namespace

EntrySources group_by_entry(std::size_t sums, std::span<const std::size_t> positions,
                            std::span<const std::uint64_t> items) {
  EntrySources out;
  out.start.assign(sums + 1, 0);
  for (std::size_t p : positions) ++out.start[p + 1];
  for (std::size_t e = 0; e < sums; ++e) out.start[e + 1] += out.start[e];
  std::vector<std::size_t> next(out.start.begin(), out.start.end() - 1);
  out.items.resize(positions.size());
  for (std::size_t i = 0; i < positions.size(); ++i) out.items[next[positions[i]]++] = items[i];
  return out;
}

FixedPatternMatrix::FixedPatternMatrix(std::size_t n, std::span<const brq_assembly::Triplet> list)
    : matrix_(brq_assembly::csc_from_triplets(n, list)) {
  std::vector<std::size_t> positions(list.size());
  std::vector<std::uint64_t> items(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    positions[i] = stored_position(matrix_, list[i].row, list[i].col);
    items[i] = i;
  }
  sources_ = group_by_entry(matrix_.values.size(), positions, items);
}

const brq_solver::CscMatrix& FixedPatternMatrix::refill(std::span<const brq_assembly::Triplet> list) {
  if (list.size() != sources_.items.size())
    throw std::invalid_argument("fixed-pattern list changed length since its matrix was built");
  // −0.0 + v is v for every v: the sums equal the build's "first, plus the second …".
  sum_entries(matrix_, sources_, -0.0, [&](std::uint64_t i) { return list[i].value; }, matrix_.values);
  return matrix_;
}

GeometricOnTemplate::GeometricOnTemplate(std::span<const brq_assembly::BarKinematics> bars,
                                         const brq_assembly::DofMap& dofs, const brq_solver::CscMatrix& templ) {
  std::vector<std::size_t> positions;
  std::vector<std::uint64_t> items;
  positions.reserve(bars.size() * 144);
  items.reserve(bars.size() * 144);
  for (std::size_t b = 0; b < bars.size(); ++b) {
    std::array<std::optional<std::size_t>, 12> eq;
    for (std::size_t c = 0; c < 6; ++c) {
      eq[c] = dofs.equation(6 * bars[b].node_or + c);
      eq[6 + c] = dofs.equation(6 * bars[b].node_ex + c);
    }
    // A node's free components are consecutive equations, so in a column that holds them all they
    // stand together: one search per column and end node, each entry then checked (a missing one
    // is searched for, and refused, as before).
    std::array<std::optional<std::size_t>, 2> first_eq;
    for (std::size_t e = 12; e-- > 0;)
      if (eq[e]) first_eq[e / 6] = eq[e];
    std::array<std::array<std::size_t, 12>, 2> first_at{};
    for (std::size_t f = 0; f < 12; ++f)
      for (std::size_t end = 0; end < 2; ++end)
        if (eq[f] && first_eq[end]) first_at[end][f] = stored_position(templ, *first_eq[end], *eq[f]);
    // The scatter order of the assembly: block rows, then columns within a row.
    for (std::size_t e = 0; e < 12; ++e)
      for (std::size_t f = 0; f < 12; ++f)
        if (eq[e] && eq[f]) {
          const std::size_t at = first_at[e / 6][f] + (*eq[e] - *first_eq[e / 6]);
          const bool in_column = at < templ.colptr[*eq[f] + 1] && templ.rowind[at] == *eq[e];
          positions.push_back(in_column ? at : stored_position(templ, *eq[e], *eq[f]));
          items.push_back(144 * b + 12 * e + f);
        }
  }
  sources_ = group_by_entry(templ.values.size(), positions, items);
  // The blocks' pages are mapped here, where the structure is made (beside the linear start),
  // rather than by the first assembly inside the iteration.
  blocks_.resize(bars.size());
}

void GeometricOnTemplate::assemble(std::span<const brq_assembly::BarKinematics> bars, std::span<const double> axial,
                                   const brq_assembly::NodeRotations& rotations, brq_solver::CscMatrix& kg) const {
  if (kg.values.size() + 1 != sources_.start.size())
    throw std::invalid_argument("geometric stiffness does not have the structure of its template");
  brq_assembly::geometric_blocks(bars, axial, rotations, blocks_);
  const auto term = [&](std::uint64_t item) { return blocks_[item / 144][item % 144]; };
  // The assembly leaves exact zeros out; from +0.0 they change no sum, and an entry without any
  // other term stays +0.0, which write_kg_slots negates to the −0.0 of a missing entry.
  sum_entries(kg, sources_, 0.0, term, kg.values);
}

}  // namespace brq_analysis::nonlinear
