// Gaussian elimination of the 3x3 section tangent.
#include <cmath>
#include <utility>

#include "brq_rc/state.hpp"

namespace brq_rc::state {

// Uses partial pivoting: each column swaps up its largest-magnitude entry and records the source
// row in row. Only an exactly zero pivot gives nullopt, so tiny pivots such as 1e-300 pass.
// Multipliers are stored below the diagonal and U on and above it.
std::optional<Lu3> lu3(const Mat3& k) {
  Lu3 f{k, {0, 1, 2}};
  for (int c = 0; c < 3; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 3; ++r)
      if (std::abs(f.lu[r][c]) > std::abs(f.lu[pivot][c])) pivot = r;
    if (f.lu[pivot][c] == 0.0) return std::nullopt;
    std::swap(f.lu[c], f.lu[pivot]);
    std::swap(f.row[c], f.row[pivot]);
    for (int r = c + 1; r < 3; ++r) {
      const double l = f.lu[r][c] / f.lu[c][c];
      f.lu[r][c] = l;
      for (int j = c + 1; j < 3; ++j) f.lu[r][j] -= l * f.lu[c][j];
    }
  }
  return f;
}

Vec3 lu_solve3(const Lu3& f, const Vec3& b) {
  // Permutes b by row, then does forward substitution with the unit lower factor (no division) and
  // back substitution dividing by U's diagonal.
  Vec3 x{b[f.row[0]], b[f.row[1]], b[f.row[2]]};
  for (int r = 1; r < 3; ++r)
    for (int j = 0; j < r; ++j) x[r] -= f.lu[r][j] * x[j];
  for (int r = 2; r >= 0; --r) {
    for (int j = r + 1; j < 3; ++j) x[r] -= f.lu[r][j] * x[j];
    x[r] /= f.lu[r][r];
  }
  return x;
}

}  // namespace brq_rc::state
