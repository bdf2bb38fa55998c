// Shared helpers of the element tests: Eigen views of element matrices and small frame solves.
#pragma once

#include <Eigen/Dense>
#include <vector>

#include "brq_elements/elements.hpp"

namespace brq_elements::test_support {

inline Eigen::Matrix<double, 12, 12> to_eigen(const Mat12& m) {
  return Eigen::Map<const Eigen::Matrix<double, 12, 12, Eigen::RowMajor>>(m.data());
}

inline Mat12 from_eigen(const Eigen::Matrix<double, 12, 12>& e) {
  Mat12 m{};
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 12; ++j) m[12 * i + j] = e(i, j);
  return m;
}

inline double max_abs(const Mat12& m) {
  double v = 0.0;
  for (double x : m) v = std::max(v, std::abs(x));
  return v;
}

inline double max_abs_diff(const Mat12& a, const Mat12& b) {
  double v = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) v = std::max(v, std::abs(a[i] - b[i]));
  return v;
}

// A chain of bars in global axes: node positions, each bar's global 12×12 stiffness assembled
// into 6 degrees of freedom per node.
struct Frame {
  std::vector<brq_model::Vec3> nodes;
  Eigen::MatrixXd k;

  explicit Frame(std::vector<brq_model::Vec3> positions)
      : nodes(std::move(positions)), k(Eigen::MatrixXd::Zero(6 * nodes.size(), 6 * nodes.size())) {}

  void add_bar(int n1, int n2, const Mat12& k_global) {
    const int base[2] = {6 * n1, 6 * n2};
    for (int i = 0; i < 12; ++i)
      for (int j = 0; j < 12; ++j) k(base[i / 6] + i % 6, base[j / 6] + j % 6) += k_global[12 * i + j];
  }

  // Solves with the listed nodes fully fixed; returns all 6·n displacements.
  Eigen::VectorXd solve(const std::vector<int>& fixed_nodes, const Eigen::VectorXd& f) const {
    std::vector<int> free;
    for (int d = 0; d < k.rows(); ++d) {
      bool fixed = false;
      for (int n : fixed_nodes) fixed = fixed || d / 6 == n;
      if (!fixed) free.push_back(d);
    }
    const int nf = static_cast<int>(free.size());
    Eigen::MatrixXd kff(nf, nf);
    Eigen::VectorXd ff(nf);
    for (int i = 0; i < nf; ++i) {
      ff(i) = f(free[i]);
      for (int j = 0; j < nf; ++j) kff(i, j) = k(free[i], free[j]);
    }
    const Eigen::VectorXd uf = kff.ldlt().solve(ff);
    Eigen::VectorXd u = Eigen::VectorXd::Zero(k.rows());
    for (int i = 0; i < nf; ++i) u(free[i]) = uf(i);
    return u;
  }
};

}  // namespace brq_elements::test_support
