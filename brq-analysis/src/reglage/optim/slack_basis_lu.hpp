// Factorisation of a simplex basis over [A | I] whose columns are mostly unit columns (slacks and
// artificials). A row holding the ±1 of a basic unit column is solved for directly; the other
// basic columns, restricted to the rows no unit column holds, form a small dense system with
// partial pivoting. On the tuning's programmes that system has at most 2n + 1 columns, however
// many rows there are.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "brq_analysis/reglage/optim.hpp"

namespace brq_analysis::reglage::optim {

inline constexpr std::size_t kNoUnitRow = static_cast<std::size_t>(-1);

// For each of the N variable columns, the row of its only non-zero when that entry is +1 or -1
// (a slack), kNoUnitRow otherwise.
std::vector<std::size_t> unit_column_rows(const StandardLp& lp);

class SlackBasisLu {
 public:
  explicit SlackBasisLu(const StandardLp& lp);
  ~SlackBasisLu();
  SlackBasisLu(const SlackBasisLu&) = delete;
  SlackBasisLu& operator=(const SlackBasisLu&) = delete;

  // basis[p]: the column of [A | I] at basic position p (m positions).
  void factorise(const std::vector<std::size_t>& basis);
  // B^-1 [A | I | b] into t, by column (N + m + 1 columns of m values): the first `columns`
  // columns and the right-hand side, the others left as they are.
  void tableau(double* t, std::size_t columns) const;
  // B^-1 v and B^-T c.
  std::vector<double> solve(const std::vector<double>& v) const;
  std::vector<double> solve_transposed(const std::vector<double>& c) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace brq_analysis::reglage::optim
