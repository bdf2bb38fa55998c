// A fixed structure rewritten in place must hold the very bits of a fresh triplet build, and the
// geometric stiffness summed on its template the slots of the geometric assembly.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "brq_analysis/nonlinear/fixed_pattern.hpp"
#include "brq_analysis/nonlinear/pattern_tools.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_assembly/global_matrices.hpp"
#include "brq_model/validate.hpp"
#include "frame_fixtures.hpp"

namespace {

using brq_analysis::nonlinear::csc_triplets;
using brq_analysis::nonlinear::FixedPatternMatrix;
using brq_analysis::nonlinear::GeometricOnTemplate;
using brq_analysis::nonlinear::write_kg_slots;
using brq_assembly::Triplet;

std::vector<std::uint64_t> bits(const std::vector<double>& v) {
  std::vector<std::uint64_t> out;
  for (double x : v) out.push_back(std::bit_cast<std::uint64_t>(x));
  return out;
}

void expect_same_matrix(const brq_solver::CscMatrix& a, const brq_solver::CscMatrix& b) {
  EXPECT_EQ(a.colptr, b.colptr);
  EXPECT_EQ(a.rowind, b.rowind);
  EXPECT_EQ(bits(a.values), bits(b.values));
}

TEST(FixedPattern, RefillHoldsTheBitsOfAFreshBuild) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  // Positions repeated out of order, so sums depend on the order of their terms.
  const std::vector<std::pair<std::size_t, std::size_t>> at = {{2, 1}, {0, 0}, {2, 1}, {1, 2}, {2, 1}, {0, 0}, {1, 1}};
  const std::vector<std::vector<double>> value_sets = {
      {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0},
      {1e16, -0.0, 1.0, 4.0, -1e16, 0.0, -0.0},  // rounding that an order change would show
      {-0.0, -0.0, -0.0, 0.0, -0.0, 0.0, -0.0},  // signed zeros kept or summed as the build does
      {kNaN, 1.0, 2.0, -3.0, 1.0, -1.0, 1e-310},
  };
  std::vector<Triplet> list;
  for (const auto& [r, c] : at) list.push_back({r, c, 1.0});
  FixedPatternMatrix fixed(3, list);
  for (const std::vector<double>& values : value_sets) {
    for (std::size_t i = 0; i < list.size(); ++i) list[i].value = values[i];
    expect_same_matrix(fixed.refill(list), brq_assembly::csc_from_triplets(3, list));
  }
  list.pop_back();
  EXPECT_THROW(fixed.refill(list), std::invalid_argument);
}

// The grillage with a support frame turned and a released bar end: every turn the geometric
// assembly applies to a bar block.
struct TurnedGrillage {
  brq_model::Model model = [] {
    brq_model::Model m = frame_fixtures::grillage();
    m.supports[1].rot_alpha = 0.4;
    m.bars[3].releases.rz_ex = true;
    return m;
  }();
  brq_analysis::StaticPipeline pipe =
      brq_analysis::StaticPipeline::build_prevalidated(model, brq_model::validate(model));
};

TEST(FixedPattern, GeometricOnTemplateWritesTheAssemblysSlots) {
  const TurnedGrillage g;
  const auto& bars = g.pipe.bars;
  const std::size_t n = g.pipe.dofs.n_free;
  const brq_solver::CscMatrix templ = brq_analysis::nonlinear::geometric_template(bars, g.pipe.dofs);
  const GeometricOnTemplate sums(bars, g.pipe.dofs, templ);
  std::vector<std::vector<double>> fields;
  fields.push_back(std::vector<double>(bars.size(), 0.0));  // no entry at all: every slot −0.0
  fields.emplace_back();
  for (std::size_t b = 0; b < bars.size(); ++b)  // zeros every third bar, both signs, wide range
    fields.back().push_back(b % 3 == 0 ? 0.0 : (b % 2 ? -1.0 : 1.0) * std::pow(10.0, double(b % 7)));
  fields.push_back(std::vector<double>(bars.size(), 1.0));

  std::vector<Triplet> base = csc_triplets(g.pipe.stiffness, 1.0);
  const std::size_t slots_at = base.size();
  for (const Triplet& t : csc_triplets(templ, 0.0)) base.push_back(t);
  std::vector<Triplet> from_assembly = base, from_template = base;
  FixedPatternMatrix kt(n, from_template);
  brq_solver::CscMatrix kg = templ;
  for (const std::vector<double>& axial : fields) {
    const brq_solver::CscMatrix assembled = brq_assembly::assemble_geometric(bars, g.pipe.dofs, axial, g.pipe.rotations);
    write_kg_slots(templ, assembled, std::span(from_assembly).subspan(slots_at));
    sums.assemble(bars, axial, g.pipe.rotations, kg);
    write_kg_slots(templ, kg, std::span(from_template).subspan(slots_at));
    std::vector<double> a, t;
    for (std::size_t i = slots_at; i < base.size(); ++i) {
      a.push_back(from_assembly[i].value);
      t.push_back(from_template[i].value);
    }
    EXPECT_EQ(bits(a), bits(t));
    expect_same_matrix(kt.refill(from_template), brq_assembly::csc_from_triplets(n, from_assembly));
  }
}

}  // namespace
