// Small models for the assembly tests, the stages of the numbering and assembly, and dense views
// of the sparse results.
#pragma once

#include <Eigen/Dense>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "brq_assembly/assembly.hpp"
#include "brq_model/builder.hpp"
#include "brq_model/section_variation.hpp"

namespace brq_assembly::test {

using brq_model::Id;

inline brq_model::Props rect_props(double area = 0.02, double ix = 3e-5, double iy = 2e-4, double iz = 1e-4) {
  return brq_model::Props{.sx = area, .ix = ix, .iy = iy, .iz = iz};
}

// The engine's builder with short forms and test defaults (steel-like material, a bar on the
// last section and material added).
struct ModelBuilder : brq_model::ModelBuilder {
  using brq_model::ModelBuilder::ModelBuilder;

  Id node(double x, double y, double z) { return add_node(x, y, z); }
  Id material(double e = 2.1e11, double nu = 0.3, std::optional<double> rho = std::nullopt,
              std::optional<double> alpha = std::nullopt) {
    brq_model::Material mat;
    mat.e = e;
    mat.nu = nu;
    mat.rho = rho;
    mat.alpha_temp = alpha;
    return add_material(mat);
  }
  Id section(brq_model::SectionKind kind) { return add_section(std::move(kind)); }
  Id section(const brq_model::Props& props) { return section(brq_model::SectionConstant{props}); }
  // Adds a bar on the last section and material when none are given. The reference is valid
  // until the next bar is added.
  brq_model::Bar& bar(Id n1, Id n2, Id section = 0, Id material = 0) {
    brq_model::Bar b;
    b.n1 = n1;
    b.n2 = n2;
    b.section = section ? section : static_cast<Id>(model.sections.size());
    b.material = material ? material : static_cast<Id>(model.materials.size());
    add_bar(b);
    return model.bars.back();
  }
  // Appended without the builder's frame check: the assembly must cope with models the API refuses.
  brq_model::Support& support(Id node, brq_model::Flags6 blocked, brq_model::SupportKind kind = brq_model::SupportRigid{},
                              std::optional<double> rot_alpha = std::nullopt) {
    model.supports.push_back({node, blocked, std::move(kind), rot_alpha});
    return model.supports.back();
  }
  brq_model::Support& fixed(Id node) { return support(node, {true, true, true, true, true, true}); }
};

// Bars 1 (nodes 1-2) and 2 (nodes 2-3) along X, `span` long each, node 1 clamped.
inline ModelBuilder clamped_line(double span) {
  ModelBuilder b;
  for (int k = 0; k < 3; ++k) b.node(span * k, 0, 0);
  b.material();
  b.section(rect_props());
  b.bar(1, 2);
  b.bar(2, 3);
  b.fixed(1);
  return b;
}

inline constexpr brq_model::Flags6 kFree{};
inline constexpr brq_model::Flags6 kAll{true, true, true, true, true, true};

// Every stage up to the stiffness, as the static pipeline runs them.
struct Assembled {
  brq_model::Index index;
  DofMap dofs;
  NodeRotations rotations;
  std::vector<BarKinematics> bars;
  std::vector<SpringTriplet> springs;
  brq_solver::CscMatrix k;

  explicit Assembled(const brq_model::Model& m)
      : index(brq_model::build_index(m)),
        dofs(DofMap::build(m, index)),
        rotations(node_rotations(m, index)),
        bars(bar_kinematics(m, index, rotations)),
        springs(elastic_springs(m, index)),
        k(assemble_stiffness(bars, dofs, springs)) {}

  LoadVectors loads(const brq_model::LoadCase& c) const { return assemble_loads(c, index, bars, dofs, rotations); }
};

inline Eigen::MatrixXd dense(const brq_solver::CscMatrix& a) {
  Eigen::MatrixXd d = Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(a.n), static_cast<Eigen::Index>(a.n));
  for (std::size_t j = 0; j < a.n; ++j)
    for (std::size_t p = a.colptr[j]; p < a.colptr[j + 1]; ++p)
      d(static_cast<Eigen::Index>(a.rowind[p]), static_cast<Eigen::Index>(j)) += a.values[p];
  return d;
}

inline Eigen::MatrixXd dense(const brq_elements::Mat12& m) {
  Eigen::MatrixXd d(12, 12);
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 12; ++j) d(i, j) = m[12 * i + j];
  return d;
}

inline Eigen::VectorXd vec(const std::vector<double>& v) {
  return Eigen::Map<const Eigen::VectorXd>(v.data(), static_cast<Eigen::Index>(v.size()));
}

// Solves K u = rhs densely and spreads u back over the full indices (blocked components 0, or the
// prescribed value when the case has one). Values are in the support frames.
inline std::vector<double> solve_full(const Assembled& a, const LoadVectors& lv) {
  const Eigen::VectorXd u = dense(a.k).ldlt().solve(vec(lv.rhs));
  std::vector<double> full(a.dofs.n_full(), 0.0);
  for (const auto& [i, value] : lv.prescribed) full[i] = value;
  for (std::size_t i = 0; i < full.size(); ++i)
    if (const auto eq = a.dofs.equation(i)) full[i] = u(static_cast<Eigen::Index>(*eq));
  return full;
}

}  // namespace brq_assembly::test
