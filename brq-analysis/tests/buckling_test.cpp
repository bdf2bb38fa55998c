// Linear buckling: the pinned column against the consistent geometric stiffness, two states,
// unit-crest shapes, the cut relative to the spectrum, the edge cases and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/dynamics/buckling.hpp"
#include "brq_assembly/dof_map.hpp"
#include "brq_model/validate.hpp"
#include "modal_fixtures.hpp"
#include "refusal_table.hpp"

namespace {

using refusal_table::expect_refusals;
using refusal_table::Refusal;

using namespace brq_analysis::dynamics;
using namespace modal_fixtures;

constexpr double kPi = std::numbers::pi;

// Plane column along X, pinned at node 1, on a roller at the far end, EI = L = 1; one load case
// per entry of `end_loads`, each an axial force (negative: compression) at the far end.
Model pinned_column(int elements, std::vector<double> end_loads, BeamProps props = BeamProps{1e6, 0.0, 1.0, 1e-6}) {
  Model m = simply_supported(elements, props);
  frame_fixtures::Builder b;
  b.model = std::move(m);
  for (double p : end_loads) b.load_case({frame_fixtures::nodal(elements + 1, 0, p)});
  return b.model;
}

TEST(Buckling, PinnedColumnConvergesFromAbove) {
  struct Case {
    int elements;
    double lambda;
  };
  for (const Case& c : {Case{1, 12.0}, Case{2, 9.94385}, Case{4, 9.87466}, Case{8, 9.86993}}) {
    SCOPED_TRACE(c.elements);
    const std::vector<double> loads = buckling_loads(pinned_column(c.elements, {-1.0}), 0);
    ASSERT_FALSE(loads.empty());
    EXPECT_TRUE(std::is_sorted(loads.begin(), loads.end()));
    EXPECT_NEAR(loads[0], c.lambda, 1e-5 * c.lambda);
    const std::vector<BucklingMode> modes = buckling_modes_impl(pinned_column(c.elements, {-1.0}), std::nullopt, 0);
    ASSERT_EQ(modes.size(), loads.size());
    for (std::size_t j = 0; j < modes.size(); ++j) EXPECT_NEAR(modes[j].factor, loads[j], 1e-9 * loads[j]);
  }
}

TEST(Buckling, ModesHaveAUnitCrest) {
  const Model column = pinned_column(8, {-1.0});
  const brq_assembly::DofMap dofs = brq_assembly::DofMap::build(column, brq_model::validate(column));
  for (const BucklingMode& mode : buckling_modes_impl(column, std::nullopt, 0)) {
    EXPECT_FALSE(mode.warping_admitted);
    ASSERT_EQ(mode.shape.size(), dofs.n_full());
    EXPECT_EQ(std::count(mode.shape.begin(), mode.shape.end(), 1.0), 1);
    for (std::size_t f = 0; f < mode.shape.size(); ++f) {
      EXPECT_LE(std::fabs(mode.shape[f]), 1.0);
      if (!dofs.is_free(f)) {
        EXPECT_EQ(mode.shape[f], 0.0);
      }
    }
  }
}

TEST(Buckling, ScatterKeepsTheFirstCrestAndItsSign) {
  const Model column = pinned_column(1, {});
  const brq_assembly::DofMap dofs = brq_assembly::DofMap::build(column, brq_model::validate(column));
  ASSERT_EQ(dofs.n_free, 3u);  // rz at node 1; dx and rz at node 2
  const std::vector<double> full = scatter_unit_crest(std::vector<double>{0.5, -2.0, 2.0}, dofs, {});
  EXPECT_EQ(full[5], -0.25);
  EXPECT_EQ(full[6], 1.0);
  EXPECT_EQ(full[11], -1.0);
}

TEST(Buckling, TwoStatesSubtractTheConstantLoad) {
  const Model column = pinned_column(4, {-2.5, -1.0});
  const double one_state = buckling_modes_impl(column, std::nullopt, 1)[0].factor;
  const std::vector<BucklingMode> two = buckling_modes_impl(column, std::size_t{0}, 1);
  ASSERT_FALSE(two.empty());
  EXPECT_NEAR(two[0].factor, one_state - 2.5, 1e-9 * one_state);
}

TEST(Buckling, TensionAndZeroForceCases) {
  const Model column = pinned_column(4, {3.0, 0.0});
  EXPECT_TRUE(buckling_loads(column, 0).empty());
  EXPECT_TRUE(buckling_modes_impl(column, std::nullopt, 0).empty());
  EXPECT_TRUE(buckling_loads(column, 1).empty());
}

// The cut follows the spectrum: a unit load on a stiff pier still buckles at λ ≈ 2e10.
TEST(Buckling, SmallReferenceLoadStillBuckles) {
  const double ei = 2e10 / (kPi * kPi);
  const Model pier = pinned_column(8, {-1.0}, BeamProps{3e10, 0.0, 1.0, ei / 3e10});
  const std::vector<double> loads = buckling_loads(pier, 0);
  ASSERT_FALSE(loads.empty());
  EXPECT_NEAR(loads[0] / (kPi * kPi * ei), 1.0, 1e-3);
  ASSERT_FALSE(buckling_modes_impl(pier, std::nullopt, 0).empty());
}

TEST(Buckling, Refusals) {
  const std::string u = "assembly error: unsupported: ";
  const Model column = pinned_column(4, {-1.0, 0.0, -20.0});
  Model no_cases = pinned_column(2, {});
  Model long_pier = long_chain(1336);
  frame_fixtures::Builder with_case;
  with_case.model = long_pier;
  with_case.load_case({frame_fixtures::nodal(1336, 0, -1.0)});
  const std::string cable =
      "model carries cable elements, which the linear buckling pencil (K, KG) cannot represent (an exact catenary is "
      "a geometric nonlinearity; cables are consumed only by solve_cable_static, E2). Lifted by: a cable-aware "
      "geometric stiffness on a converged solve_cable_static state (docs/21 s.5.4 rule 11)";
  const std::vector<Refusal> cases{
      {"cable, loads", [] { buckling_loads(with_cable(), 0); }, cable},
      {"cable, modes", [] { buckling_modes_impl(with_cable(), std::nullopt, 0); }, cable},
      {"order limit", [&] { buckling_loads(with_case.model, 0); },
       u + "buckling: dense eigenproblem of order 8010 exceeds the limit of 8000"},
      {"no cases", [&] { buckling_loads(no_cases, 0); }, u + "buckling: reference load case 0 out of range"},
      {"reference", [&] { buckling_loads(column, 3); }, u + "buckling: reference load case 3 out of range"},
      {"variable", [&] { buckling_modes_impl(column, std::size_t{7}, 3); },
       u + "buckling: variable load case 3 out of range"},
      {"zero force before the constant case", [&] { buckling_modes_impl(column, std::size_t{7}, 1); },
       u + "buckling: variable load case 1 produces zero axial force in every bar — there is no geometric stiffness "
           "to amplify (NOTE: the legacy solver substitutes a uniform unit compression here; brasquel rejects by "
           "design — pass an explicit non-zero reference case)"},
      {"constant", [&] { buckling_modes_impl(column, std::size_t{3}, 0); },
       u + "buckling: constant load case 3 out of range"},
      {"constant state beyond buckling", [&] { buckling_modes_impl(column, std::size_t{2}, 0); },
       u + "buckling: K − KG(constant case 2) is not positive-definite — the structure is already unstable under "
           "the constant state alone"},
  };
  expect_refusals(cases);
}

}  // namespace
