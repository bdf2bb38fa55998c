// Rigid-body influence vectors and the modal quantities of an eigen solution.
#include <cmath>
#include <limits>
#include <string>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/dynamics/modal.hpp"
#include "brq_analysis/static/case_recovery.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/words.hpp"
#include "modal_common.hpp"

namespace brq_analysis::dynamics {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kInfinitePeriodOmega = 1e-12;

// Global components of the rigid-body motion of direction d at a point (x, y, z).
Six rigid_body_at(const brq_model::Vec3& p, std::size_t dir) {
  Six g{};
  switch (dir) {
    case 3:  // rotation about X
      g[1] = -p.z;
      g[2] = p.y;
      break;
    case 4:  // about Y
      g[0] = p.z;
      g[2] = -p.x;
      break;
    case 5:  // about Z
      g[0] = -p.y;
      g[1] = p.x;
      break;
    default:
      break;
  }
  if (dir < 6) g[dir] = 1.0;
  return g;
}

// R6ᵀ·g: R6 maps support-frame components to global ones.
Six to_support_frame(const brq_assembly::Mat6& r6, const Six& g) {
  Six s{};
  for (std::size_t i = 0; i < 6; ++i)
    for (std::size_t k = 0; k < 6; ++k) s[i] += r6[6 * k + i] * g[k];
  return s;
}

double dot(std::span<const double> a, std::span<const double> b) {
  double s = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
  return s;
}

// Finite masses may still sum past the largest double: a nodal mass near it, or one whose lever
// arm about the origin passes 1 in a rotation's total. Such a total, and every ratio taken
// against it, has no finite value.
void require_finite_mass(double value, const DenseMatrix& mass, const std::string& what) {
  if (std::isfinite(value)) return;
  double largest = 0.0;
  for (const double m : mass.values)
    if (std::isfinite(m)) largest = std::fmax(largest, std::fabs(m));
  throw AnalysisError(AnalysisError::Assembly(brq_assembly::AssemblyError::overflow(brq_model::fmt(
      "modal: {} passes the largest finite number (mass terms up to {})", what, brq_model::num_short(largest)))));
}

std::string direction_words(std::size_t d) { return brq_model::fmt("in direction {}", brq_model::kDofWords[d]); }

}  // namespace

std::vector<double> rigid_body_influence(std::span<const brq_model::Node> nodes, const brq_model::Index& index,
                                         const brq_assembly::DofMap& dofs,
                                         const brq_assembly::NodeRotations& rotations, std::size_t dir) {
  std::vector<double> r(dofs.n_free, 0.0);
  for (const brq_model::Node& node : nodes) {
    const std::size_t p = index.nodes.at(node.id);
    Six values = rigid_body_at(node.pos, dir);
    if (p < rotations.size() && rotations[p]) values = to_support_frame(*rotations[p], values);
    for (std::size_t c = 0; c < brq_assembly::kDofsPerNode; ++c)
      if (const auto e = dofs.equation(brq_assembly::kDofsPerNode * p + c)) r[*e] = values[c];
  }
  return r;
}

ModalResult modal_result_from_eigen(std::span<const brq_model::Node> nodes, const brq_model::Index& index,
                                    const brq_assembly::DofMap& dofs,
                                    const brq_assembly::NodeRotations& rotations, const DenseMatrix& mass,
                                    std::span<const double> values,
                                    std::span<const std::vector<double>> vectors) {
  ModalResult result;
  std::array<std::vector<double>, 6> m_r;
  for (std::size_t d = 0; d < 6; ++d) {
    const std::vector<double> r = rigid_body_influence(nodes, index, dofs, rotations, d);
    m_r[d] = matvec(mass, r);
    result.total_mass[d] = dot(r, m_r[d]);
    require_finite_mass(result.total_mass[d], mass, "the total mass " + direction_words(d));
  }

  const std::vector<double> omegas = detail::omegas_of(values);
  Six cumulative{};
  result.modes.reserve(values.size());
  result.cumulative_ratio.reserve(values.size());
  for (std::size_t k = 0; k < values.size(); ++k) {
    const std::vector<double>& phi = vectors[k];
    Mode mode;
    for (std::size_t d = 0; d < 6; ++d) {
      const double gamma = dot(phi, m_r[d]);
      mode.participation[d] = gamma;
      mode.effective_mass[d] = gamma * gamma;
      require_finite_mass(mode.effective_mass[d], mass,
                          brq_model::fmt("the effective mass of mode {} {}", k, direction_words(d)));
      mode.mass_ratio[d] = result.total_mass[d] > 0.0 ? mode.effective_mass[d] / result.total_mass[d] : 0.0;
      cumulative[d] += mode.mass_ratio[d];
    }
    result.cumulative_ratio.push_back(cumulative);

    mode.shape = scatter_full_displacements(dofs, rotations, phi, {});  // global axes, like static results

    mode.omega = omegas[k];
    mode.period = mode.omega > kInfinitePeriodOmega ? kTwoPi / mode.omega
                                                    : std::numeric_limits<double>::infinity();
    mode.frequency = mode.omega / kTwoPi;
    result.modes.push_back(std::move(mode));
  }
  return result;
}

}  // namespace brq_analysis::dynamics
