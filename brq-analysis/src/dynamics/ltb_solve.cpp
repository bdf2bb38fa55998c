// The reduced lateral-torsional problem: DOFs [w, w′, φ, φ′] per member node, fork restraints by
// dropping w and φ, one generalized eigen solve K_g x = μ K_e x.
#include <cmath>
#include <limits>
#include <string>

#include "brq_analysis/dynamics/buckling.hpp"
#include "brq_analysis/dynamics/dense_kernels.hpp"
#include "brq_elements/lateral_torsional.hpp"
#include "brq_model/number_text.hpp"
#include "buckling_common.hpp"
#include "dense_model.hpp"
#include "ltb_order.hpp"

namespace brq_analysis::dynamics {
namespace {

constexpr std::size_t kNodeDofs = 4;

void add_element(DenseMatrix& global, std::size_t element, const brq_elements::Mat8& k8) {
  const std::size_t base = kNodeDofs * element;
  for (std::size_t i = 0; i < 8; ++i)
    for (std::size_t j = 0; j < 8; ++j) global(base + i, base + j) += k8[8 * i + j];
}

DenseMatrix reduced(const DenseMatrix& a, const std::vector<std::size_t>& kept) {
  DenseMatrix r{kept.size(), std::vector<double>(kept.size() * kept.size())};
  for (std::size_t j = 0; j < kept.size(); ++j)
    for (std::size_t i = 0; i < kept.size(); ++i) r(i, j) = a(kept[i], kept[j]);
  return r;
}

}  // namespace

namespace detail {

void check_ltb_order(std::size_t n_elem) {
  if (n_elem < kMaxDenseEigenOrder / kNodeDofs) return;  // 4·(n_e + 1) within the limit
  // The order is written exactly unless 4·(n_e + 1) would overflow.
  const std::string order = n_elem < std::numeric_limits<std::size_t>::max() / kNodeDofs
                                ? std::to_string(kNodeDofs * (n_elem + 1))
                                : brq_model::fmt("{}", 4.0 * (static_cast<double>(n_elem) + 1.0));
  refuse(brq_model::fmt("LTB: reduced member of order {} exceeds the dense limit of {}", order, kMaxDenseEigenOrder));
}

}  // namespace detail

BucklingMode ltb_solve(std::span<const double> length, std::span<const double> ei_weak, std::span<const double> gj,
                       std::span<const double> ei_w, std::span<const double> m1, std::span<const double> m2,
                       std::span<const double> axial, std::span<const double> i0_sq, std::span<const double> beta_x,
                       const std::vector<bool>& lateral_restraint, const std::vector<bool>& twist_restraint) {
  const std::size_t n_e = length.size();
  if (n_e == 0) detail::refuse("LTB: empty member");
  for (std::span<const double> list : {ei_weak, gj, ei_w, m1, m2, axial, i0_sq, beta_x})
    if (list.size() != n_e)
      detail::refuse(brq_model::fmt("LTB: every per-element list must hold {} entries (got {})", n_e, list.size()));
  for (const std::vector<bool>* list : {&lateral_restraint, &twist_restraint})
    if (list->size() != n_e + 1)
      detail::refuse(brq_model::fmt("LTB: every restraint list must hold {} entries (got {})", n_e + 1,
                                    list->size()));
  detail::check_ltb_order(n_e);

  const std::size_t n = kNodeDofs * (n_e + 1);
  DenseMatrix ke{n, std::vector<double>(n * n)};
  DenseMatrix kg{n, std::vector<double>(n * n)};
  for (std::size_t i = 0; i < n_e; ++i) {
    add_element(ke, i, brq_elements::ltb_elastic_stiffness(ei_weak[i], gj[i], ei_w[i], length[i]));
    add_element(kg, i, brq_elements::ltb_geometric_stiffness(m1[i], m2[i], axial[i], i0_sq[i], beta_x[i], length[i]));
  }
  std::vector<std::size_t> kept;
  for (std::size_t node = 0; node <= n_e; ++node) {
    const std::size_t b = kNodeDofs * node;
    if (!lateral_restraint[node]) kept.push_back(b);
    kept.push_back(b + 1);
    if (!twist_restraint[node]) kept.push_back(b + 2);
    kept.push_back(b + 3);
  }
  const std::optional<GeneralizedEigen> eigen = generalized_eigen_sym(reduced(kg, kept), reduced(ke, kept));
  if (!eigen) detail::refuse("LTB: the elastic stiffness is not positive-definite (check restraints / rigidities)");

  const double cut = detail::multiplier_cut(eigen->values);
  std::optional<std::size_t> chosen;
  for (std::size_t j = 0; j < eigen->values.size(); ++j)
    if (eigen->values[j] > cut && (!chosen || 1.0 / eigen->values[j] < 1.0 / eigen->values[*chosen])) chosen = j;
  if (!chosen)
    detail::refuse("LTB: no positive critical multiplier — the reference state does not buckle laterally-torsionally");

  const std::vector<double>& x = eigen->vectors[*chosen];
  const double c = x.empty() ? 1.0 : x[detail::crest_index(x)];
  BucklingMode out;
  out.shape.assign(n, 0.0);
  for (std::size_t i = 0; i < kept.size(); ++i) out.shape[kept[i]] = x[i] / c;
  out.factor = 1.0 / eigen->values[*chosen];
  out.warping_admitted = true;
  return out;
}

BucklingMode ltb_critical_uniform_moment(std::size_t n_elem, double ei_weak, double gj, double ei_w, double beta_x,
                                         double l) {
  if (n_elem < 1) detail::refuse("LTB: n_elem must be >= 1");
  if (!(ei_weak > 0.0) || !(gj > 0.0) || !(ei_w > 0.0) || !(l > 0.0))
    detail::refuse("LTB: ei_weak, gj, ei_w and l must all be > 0");
  detail::check_ltb_order(n_elem);
  const std::vector<double> ones(n_elem, 1.0), zeros(n_elem, 0.0);
  std::vector<bool> ends(n_elem + 1, false);
  ends.front() = ends.back() = true;
  return ltb_solve(std::vector<double>(n_elem, l / static_cast<double>(n_elem)), std::vector<double>(n_elem, ei_weak),
                   std::vector<double>(n_elem, gj), std::vector<double>(n_elem, ei_w), ones, ones, zeros, zeros,
                   std::vector<double>(n_elem, beta_x), ends, ends);
}

}  // namespace brq_analysis::dynamics
