#include "nonlinear/released_joints.hpp"

#include <Eigen/Dense>
#include <cmath>

namespace brq_analysis::nonlinear {
namespace {

// Singular values of the joints' rows below this share of the largest one leave a motion free.
constexpr double kJointFreeTol = 1e-9;
// The free coefficients of a part's bodies and the rows' dense work (rows × coefficients²) beyond
// which its motions are not sought: some hundred bodies that each keep a motion.
constexpr std::size_t kMostCoefficients = 600;
constexpr double kMostWork = 4e8;

// The global motion of coefficient `a` of `body` at x.
Six unit_motion(const RigidBody& body, std::size_t a, const brq_model::Vec3& x) {
  Six unit{};
  unit[a] = 1.0;
  return rigid_motion_at(body, unit, x);
}

}  // namespace

void add_joint_rows(const RigidBody& bar_body, std::size_t bar_slot, const RigidBody& node_body,
                    std::size_t node_slot, const brq_model::Vec3& x, const brq_elements::Mat3& frame,
                    bool keeps_y, bool keeps_z, std::vector<JointRow>& rows) {
  Six on_bar[6], on_node[6];
  for (std::size_t a = 0; a < 6; ++a) {
    on_bar[a] = unit_motion(bar_body, a, x);
    on_node[a] = unit_motion(node_body, a, x);
  }
  const auto add = [&](const std::array<double, 6>& along) {
    JointRow row{bar_slot, node_slot, {}, {}};
    for (std::size_t a = 0; a < 6; ++a)
      for (std::size_t c = 0; c < 6; ++c) {
        row.a[a] += along[c] * on_bar[a][c];
        row.b[a] -= along[c] * on_node[a][c];
      }
    rows.push_back(row);
  };
  for (std::size_t c = 0; c < 3; ++c) {
    std::array<double, 6> along{};
    along[c] = 1.0;
    add(along);
  }
  for (std::size_t axis = 0; axis < 3; ++axis) {
    if ((axis == 1 && !keeps_y) || (axis == 2 && !keeps_z)) continue;
    add({0.0, 0.0, 0.0, frame[3 * axis], frame[3 * axis + 1], frame[3 * axis + 2]});
  }
}

std::optional<std::vector<PartMotion>> joined_motions(std::span<const std::vector<Six>> free,
                                                      std::span<const JointRow> rows) {
  std::vector<std::size_t> first(free.size() + 1, 0);  // per slot, its first column
  for (std::size_t k = 0; k < free.size(); ++k) first[k + 1] = first[k] + free[k].size();
  const std::size_t n = first.back();
  if (n == 0) return std::vector<PartMotion>{};
  const auto dn = static_cast<double>(n);
  if (n > kMostCoefficients || static_cast<double>(rows.size()) * dn * dn > kMostWork) return std::nullopt;
  // The rows on the free coefficients, each scaled to unit length; a row they all keep drops out.
  Eigen::MatrixXd c = Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(std::max(rows.size(), n)),
                                            static_cast<Eigen::Index>(n));
  Eigen::Index used = 0;
  for (const JointRow& row : rows) {
    for (std::size_t j = 0; j < free[row.first].size(); ++j)
      for (std::size_t a = 0; a < 6; ++a)
        c(used, static_cast<Eigen::Index>(first[row.first] + j)) += row.a[a] * free[row.first][j][a];
    for (std::size_t j = 0; j < free[row.second].size(); ++j)
      for (std::size_t a = 0; a < 6; ++a)
        c(used, static_cast<Eigen::Index>(first[row.second] + j)) += row.b[a] * free[row.second][j][a];
    const double norm = c.row(used).norm();
    if (norm == 0.0) continue;
    c.row(used) /= norm;
    ++used;
  }
  const Eigen::BDCSVD<Eigen::MatrixXd> svd(c.topRows(std::max<Eigen::Index>(used, static_cast<Eigen::Index>(n))),
                                           Eigen::ComputeFullV);
  const auto& sigma = svd.singularValues();
  Eigen::Index rank = 0;
  while (rank < sigma.size() && sigma[rank] > kJointFreeTol * sigma[0]) ++rank;
  std::vector<PartMotion> out;
  for (Eigen::Index m = rank; m < static_cast<Eigen::Index>(n); ++m) {
    PartMotion motion(free.size(), Six{});
    for (std::size_t k = 0; k < free.size(); ++k)
      for (std::size_t j = 0; j < free[k].size(); ++j) {
        const double z = svd.matrixV()(static_cast<Eigen::Index>(first[k] + j), m);
        for (std::size_t a = 0; a < 6; ++a) motion[k][a] += z * free[k][j][a];
      }
    out.push_back(std::move(motion));
  }
  return out;
}

}  // namespace brq_analysis::nonlinear
