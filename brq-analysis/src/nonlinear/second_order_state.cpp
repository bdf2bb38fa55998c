// Axial forces, the geometric share of the recovered forces, the rounding floor of the residual
// and the noise of a solve: shared by the second-order analysis and the staged second-order increment.
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "brq_analysis/nonlinear/norms.hpp"
#include "brq_analysis/results/geometric_axial.hpp"
#include "brq_analysis/static/case_recovery.hpp"
#include "brq_elements/geometric.hpp"
#include "brq_elements/rigid_links.hpp"
#include "brq_model/ordered_parallel.hpp"
#include "brq_solver/sparse_ldlt.hpp"
#include "second_order_common.hpp"

namespace brq_analysis::nonlinear::detail {
namespace {
// Bars handed to each task of the ordered parallel loop in axial_forces.
constexpr std::size_t kBarsPerTask = 256;
}  // namespace

brq_elements::Vec12 bar_displacements(const brq_assembly::BarKinematics& bar, std::span<const double> u_full) {
  brq_elements::Vec12 d{};
  for (std::size_t c = 0; c < 6; ++c) {
    d[c] = u_full[6 * bar.node_or + c];
    d[6 + c] = u_full[6 * bar.node_ex + c];
  }
  return d;
}

// Each bar writes only its own slot n[b], so the tasks share no output. The force comes from the
// recovered end forces, corrected by the bar's fixed-end equivalents at components 0 and 6, and
// averaged by mean_axial_force. bar_equiv.at throws where a bar has no entry.
std::vector<double> axial_forces(const StaticPipeline& pipe, const brq_assembly::LoadVectors& loads,
                                 std::span<const double> u_full) {
  std::vector<double> n(pipe.bars.size(), 0.0);
  brq_model::parallel_for_ordered(pipe.bars.size(), kBarsPerTask, [&](std::size_t b) {
    const BarEndState state = recover_bar_forces(pipe.bars[b], bar_displacements(pipe.bars[b], u_full));
    const brq_elements::Vec12& fixed_end = loads.bar_equiv.at(b);
    n[b] = mean_axial_force(fixed_end[0] - state.f_k[0], state.f_k[6] - fixed_end[6]);
  });
  return n;
}

// Subtracts the geometric forces KG·d from the reactions and from each bar's local force record.
// Only the first min(bars, axial) bars are visited, and bars with exactly zero axial force are
// skipped.
void add_geometric_share(const StaticPipeline& pipe, std::span<const double> axial, CaseResult& result) {
  const std::size_t count = std::min(pipe.bars.size(), axial.size());
  for (std::size_t b = 0; b < count; ++b) {
    if (axial[b] == 0.0) continue;
    const brq_assembly::BarKinematics& bar = pipe.bars[b];
    // The local matrix is built from the negated axial force and reduced by the release
    // congruence. The same matrix later acts on the record's local displacements, so both
    // corrections use the same KG.
    const brq_elements::Mat12 kg_local =
        bar.releases.congruence12(brq_elements::geometric_stiffness(-axial[b], bar.length));
    brq_elements::Mat12 kg_global = brq_elements::transform_to_global(kg_local, bar.frame);
    // Eccentric bars get the rigid-link congruence on top of the frame rotation before acting on
    // nodal displacements.
    if (bar.ecc) kg_global = brq_elements::congruence12(kg_global, brq_elements::link_transform(*bar.ecc));
    const brq_elements::Vec12 f = brq_elements::matvec12(kg_global, bar_displacements(bar, result.u_full));
    for (std::size_t c = 0; c < 6; ++c) {
      result.reactions[6 * bar.node_or + c] -= f[c];
      result.reactions[6 * bar.node_ex + c] -= f[6 + c];
    }
    // This check comes after bar b's reactions were already changed, so a throw leaves those
    // changes in result.
    if (b >= result.bar_forces.size()) throw std::out_of_range("add_geometric_share: no record for a bar");
    const brq_elements::Vec12 f_local = brq_elements::matvec12(kg_local, result.bar_forces.d_local(b));
    std::array<double, 12>& forces = result.bar_forces.edit_f_local(b);
    for (std::size_t k = 0; k < 12; ++k) forces[k] -= f_local[k];
  }
}

// Clears work and then accumulates K's absolute products with u into it. work must hold one entry
// per row.
void elastic_abs_products(const brq_solver::CscMatrix& k, std::span<const double> u, std::vector<double>& work) {
  std::fill(work.begin(), work.end(), 0.0);
  add_abs_products(k, u, work);
}

// Adds KG's absolute products on top of whatever work already holds. It must follow
// elastic_abs_products for the same u, or the floor is built on stale sums.
bool residual_at_rounding_after(double residual_norm, const brq_solver::CscMatrix& kg, std::span<const double> u,
                                std::vector<double>& work) {
  add_abs_products(kg, u, work);
  return residual_norm <= rounding_floor(work);
}

bool residual_at_rounding(double residual_norm, const brq_solver::CscMatrix& k, const brq_solver::CscMatrix& kg,
                          std::span<const double> u, std::vector<double>& work) {
  elastic_abs_products(k, u, work);
  return residual_at_rounding_after(residual_norm, kg, u, work);
}

// Forms the residual f − K_T·u, solves it with the same factor, and returns the correction
// relative to u, times eight. For example, a correction of norm 1e-12 on a u of norm 1e-3 gives
// 8e-9. work is overwritten.
double solve_noise(const brq_solver::CscMatrix& kt, const brq_solver::LdltFactor& factor, std::span<const double> f,
                   std::span<const double> u, std::vector<double>& work) {
  // The smallest positive normal double (std::numeric_limits<double>::min()); it keeps the ratio
  // finite when u is all zero.
  constexpr double kSmallestNormal = 2.2250738585072014e-308;
  constexpr double kMargin = 8.0;
  sparse_matvec(kt, u, work);
  for (std::size_t i = 0; i < work.size(); ++i) work[i] = f[i] - work[i];
  brq_solver::SparseLdlt::solve_in_place(factor, {work.data(), work.size(), 1});
  return kMargin * inf_norm(work) / std::max(inf_norm(u), kSmallestNormal);
}

}  // namespace brq_analysis::nonlinear::detail
