// Static condensation of released end rotations and its replay on vectors and matrices.
#include "brq_elements/releases.hpp"

#include <cmath>
#include <stdexcept>
#include <vector>

#include "lib/index_check.hpp"

namespace brq_elements {

// Below this the released rotation carries no stiffness (e.g. already condensed): nothing to do.
constexpr double kPivotFloor = 1e-30;

// A condensed entry within this share of √(k_jj·k_cc) of the matrix it came from is rounding of
// an exact zero: the translation stiffness of a plane released at both ends. Left as rounding, it
// holds a node that nothing else holds (the free end of such a bar) a few units of rounding clear
// of zero, and that mechanism solves into displacements of millions of metres.
constexpr double kCancelledShare = 64.0 * 0x1p-53;

Condensed condense_releases(const Mat12& k, const std::vector<std::size_t>& released) {
  Condensed out{k, {}};
  Mat12& m = out.k;
  Vec12 root{};  // √|k_jj| of the matrix as given
  for (std::size_t j = 0; j < 12; ++j) root[j] = std::sqrt(std::abs(k[12 * j + j]));
  for (std::size_t a : released) {
    detail::check_index(a, 12);
    const double pivot = m[12 * a + a];
    if (std::abs(pivot) < kPivotFloor) continue;
    ReleaseStep step{a, pivot, {}};
    Vec12 row{};
    for (std::size_t j = 0; j < 12; ++j) {
      step.column[j] = m[12 * j + a];
      row[j] = m[12 * a + j];
    }
    for (std::size_t j = 0; j < 12; ++j) {
      for (std::size_t c = 0; c < 12; ++c) {
        const double update = step.column[j] * row[c] / pivot;
        if (update == 0.0) continue;
        const double updated = m[12 * j + c] - update;
        m[12 * j + c] = std::abs(updated) <= kCancelledShare * root[j] * root[c] ? 0.0 : updated;
      }
    }
    for (std::size_t j = 0; j < 12; ++j) {
      m[12 * j + a] = 0.0;
      m[12 * a + j] = 0.0;
    }
    out.op.steps.push_back(step);
  }
  return out;
}

namespace {

void condense_step(const ReleaseStep& s, Vec12& v) {
  const double va = v[s.dof];
  for (std::size_t j = 0; j < 12; ++j) v[j] -= s.column[j] * va / s.pivot;
  v[s.dof] = 0.0;
}

}  // namespace

Vec12 ReleaseOp::apply_vec(Vec12 v) const {
  for (const ReleaseStep& s : steps) condense_step(s, v);
  return v;
}

StepLoads ReleaseOp::step_loads(const Vec12& load) const {
  if (steps.size() > StepLoads{}.size()) throw std::length_error("step_loads: more than four released rotations");
  StepLoads out{};
  Vec12 v = load;
  for (std::size_t k = 0; k < steps.size(); ++k) {
    out[k] = v[steps[k].dof];
    condense_step(steps[k], v);
  }
  return out;
}

Vec12 ReleaseOp::recover(Vec12 d, const StepLoads& loads) const {
  if (steps.size() > loads.size()) throw std::length_error("recover: more than four released rotations");
  // Row `dof` of the partly condensed system at each step: column·d = the load the step met.
  for (std::size_t k = steps.size(); k-- > 0;) {
    const ReleaseStep& s = steps[k];
    double rest = 0.0;
    for (std::size_t j = 0; j < 12; ++j)
      if (j != s.dof) rest += s.column[j] * d[j];
    d[s.dof] = (loads[k] - rest) / s.pivot;
  }
  return d;
}

Mat12 ReleaseOp::congruence12(const Mat12& m) const {
  if (steps.empty()) return m;
  Mat12 rm{};
  for (std::size_t c = 0; c < 12; ++c) {
    Vec12 col{};
    for (std::size_t j = 0; j < 12; ++j) col[j] = m[12 * j + c];
    col = apply_vec(col);
    for (std::size_t j = 0; j < 12; ++j) rm[12 * j + c] = col[j];
  }
  Mat12 out{};
  for (std::size_t r = 0; r < 12; ++r) {
    Vec12 row{};
    for (std::size_t j = 0; j < 12; ++j) row[j] = rm[12 * r + j];
    row = apply_vec(row);
    for (std::size_t j = 0; j < 12; ++j) out[12 * r + j] = row[j];
  }
  return out;
}

std::vector<std::size_t> released_dofs(const brq_model::EndReleases& releases) {
  std::vector<std::size_t> dofs;
  if (releases.ry_or) dofs.push_back(4);
  if (releases.rz_or) dofs.push_back(5);
  if (releases.ry_ex) dofs.push_back(10);
  if (releases.rz_ex) dofs.push_back(11);
  return dofs;
}

}  // namespace brq_elements
