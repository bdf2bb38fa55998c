// Nodal mass blocks, the consistent line-mass block and mode selection.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "brq_analysis/mass_damping/mass_blocks.hpp"
#include "brq_analysis/mass_damping/mode_selection.hpp"

namespace {

using namespace brq_analysis::mass_damping;

TEST(EccentricPointMass, Examples) {
  const Block6 centred = eccentric_point_mass(3.0, {0, 0, 0}, {0, 0, 0});
  // With no offset and no rotary term, only the translational diagonal entries 0, 7 and 14 of the
  // row-major 6×6 hold the mass.
  for (std::size_t k = 0; k < 36; ++k) EXPECT_EQ(centred[k], (k == 0 || k == 7 || k == 14) ? 3.0 : 0.0) << k;

  // An offset of 1 along z couples dx with ry (+m·ez) and dy with rx (−m·ez), and adds m·ez² to
  // both tilting rotations. rz gets nothing because the offset lies on its axis.
  const Block6 b = eccentric_point_mass(2.0, {0, 0, 1}, {0, 0, 0});
  EXPECT_EQ(b[6 * 0 + 4], 2.0);
  EXPECT_EQ(b[6 * 1 + 3], -2.0);
  EXPECT_EQ(b[6 * 3 + 3], 2.0);
  EXPECT_EQ(b[6 * 4 + 4], 2.0);
  EXPECT_EQ(b[6 * 5 + 5], 0.0);

  const Block6 g = eccentric_point_mass(1.5, {0.3, -0.7, 1.1}, {0.2, 0.4, 0.6});
  for (std::size_t i = 0; i < 6; ++i)
    for (std::size_t j = 0; j < 6; ++j) EXPECT_EQ(g[6 * i + j], g[6 * j + i]) << i << "," << j;
  // The rz inertia is m·(ex² + ey²) plus the third argument's z term: 1.5·(0.09 + 0.49) + 0.6. The
  // rx–ry entry is −m·ex·ey.
  EXPECT_DOUBLE_EQ(g[6 * 5 + 5], 1.5 * (0.09 + 0.49) + 0.6);
  EXPECT_DOUBLE_EQ(g[6 * 3 + 4], -1.5 * 0.3 * -0.7);
}

TEST(NodalMassFromLower, TermCounts) {
  const Block6 plane = nodal_mass_from_lower(std::vector<double>{1, 2, 3, 4, 5, 6});
  // Six terms fill the upper-left 3×3 block from the lower triangle read row by row (1; 2 3; 4 5
  // 6) and mirror it above the diagonal.
  const Block6 expected_plane{1, 2, 4, 0, 0, 0, 2, 3, 5, 0, 0, 0, 4, 5, 6, 0, 0, 0,
                              0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(plane, expected_plane);
  std::vector<double> terms(21);
  for (std::size_t k = 0; k < 21; ++k) terms[k] = static_cast<double>(k + 1);
  const Block6 full = nodal_mass_from_lower(terms);
  EXPECT_EQ(full[6 * 5 + 5], 21.0);
  // Row 3 of the 21-term triangle starts at index 6, so entry (3,1) is term 7, value 8, mirrored
  // to (1,3).
  EXPECT_EQ(full[6 * 3 + 1], 8.0);
  EXPECT_EQ(full[6 * 1 + 3], 8.0);
  // Any count other than 6 or 21, zero included, throws MassBlockError naming the count.
  for (std::size_t count : {0u, 5u, 7u, 22u}) {
    try {
      nodal_mass_from_lower(std::vector<double>(count, 1.0));
      ADD_FAILURE() << count;
    } catch (const MassBlockError& e) {
      EXPECT_EQ(std::string(e.what()),
                "nodal_mass_from_lower: expected 6 (plane) or 21 (spatial) lower-triangle terms, got " +
                    std::to_string(count));
    }
  }
}

TEST(ConsistentLineMassBlock, UniformMatchesTheClassicMatrix) {
  const double mu = 2.5, l = 3.0;
  const LineMassLaw uniform{LineMassLaw::Uniform{mu}}, zero{LineMassLaw::Uniform{0.0}};
  // The first law feeds the translational entries. With the second law zero, the rx entry (3,3)
  // stays zero.
  const Block12 b = consistent_line_mass_block(uniform, zero, zero, zero, l);
  const auto at = [&](std::size_t i, std::size_t j) { return b[12 * i + j]; };
  const double ml = mu * l;
  // Classic consistent matrix: axial ml/3 and ml/6, and bending 156, 22l, 54 and −3l² over 420.
  EXPECT_NEAR(at(0, 0), ml / 3.0, 1e-14);
  EXPECT_NEAR(at(0, 6), ml / 6.0, 1e-14);
  EXPECT_NEAR(at(1, 1), 156.0 * ml / 420.0, 1e-14);
  EXPECT_NEAR(at(1, 5), 22.0 * ml * l / 420.0, 1e-14);
  EXPECT_NEAR(at(2, 4), -22.0 * ml * l / 420.0, 1e-14);
  EXPECT_NEAR(at(1, 7), 54.0 * ml / 420.0, 1e-14);
  EXPECT_NEAR(at(5, 11), -3.0 * ml * l * l / 420.0, 1e-13);
  EXPECT_EQ(at(3, 3), 0.0);
  for (std::size_t i = 0; i < 12; ++i)
    for (std::size_t j = 0; j < 12; ++j) EXPECT_EQ(at(i, j), at(j, i));
}

// The translational entries of each block integrate the law: ∫ mu dx.
TEST(ConsistentLineMassBlock, VaryingLawsIntegrateExactly) {
  const double l = 2.0;
  struct Case {
    LineMassLaw law;
    double integral;
  };
  const std::vector<Case> cases{
      {LineMassLaw{LineMassLaw::Linear{1.0, 3.0}}, l * 2.0},
      {LineMassLaw{LineMassLaw::Parabolic{1.0, 4.0, 2.0}}, l * (1.0 + 16.0 + 2.0) / 6.0},
  };
  const LineMassLaw zero{LineMassLaw::Uniform{0.0}};
  for (const Case& c : cases) {
    const Block12 b = consistent_line_mass_block(c.law, c.law, zero, zero, l);
    // A unit rigid translation of both ends reads M_ii + 2·M_ik + M_kk, which must equal ∫mu dx.
    // Linear{1, 3} averages 2, and Parabolic{1, 4, 2} gives l·(1 + 16 + 2)/6 by Simpson. The pair
    // (3, 9) shows the second law drives rx.
    for (const auto& [i, k] : {std::pair{0, 6}, std::pair{1, 7}, std::pair{2, 8}, std::pair{3, 9}})
      EXPECT_NEAR(b[12 * i + i] + 2.0 * b[12 * i + k] + b[12 * k + k], c.integral, 1e-13) << i;
  }
  const LineMassLaw parabola{LineMassLaw::Parabolic{1.0, 4.0, 2.0}};
  // at takes the position as a fraction of the length: the middle value 4 at 0.5 and the end value
  // 2 at 1.
  EXPECT_EQ(parabola.at(0.5), 4.0);
  EXPECT_EQ(parabola.at(1.0), 2.0);
}

// An index beyond the block is refused before anything is added, wherever it stands in the list.
TEST(ConsistentLineMassBlock, OutOfRangeIndexLeavesTheBlockUntouched) {
  const LineMassLaw unit{LineMassLaw::Uniform{1.0}};
  // Indices 12, 13 and 99 fall outside 0…11. In the second list the bad index follows a valid 0,
  // so all four are checked before any entry is written.
  for (const std::array<std::size_t, 4> indices :
       {std::array<std::size_t, 4>{1, 5, 7, 12}, std::array<std::size_t, 4>{0, 13, 7, 11},
        std::array<std::size_t, 4>{1, 5, 7, 99}}) {
    Block12 block{};
    EXPECT_THROW(add_hermite_block(block, indices, unit, 2.0, 1.0), std::out_of_range);
    EXPECT_EQ(block, Block12{});
  }
}

TEST(SelectModes, EachDirection) {
  brq_analysis::dynamics::ModalResult r;
  r.modes.resize(3);
  r.total_mass = {2, 3, 0, -1, std::numeric_limits<double>::quiet_NaN(), 1};
  r.cumulative_ratio = {{0.5, 0.9, 0, 0, 0, 0.1}, {0.8, 0.95, 0, 0, 0, 0.5}, {1, 1, 0, 0, 0, 1}};
  const auto select = [&](std::vector<std::size_t> dirs, double target) {
    return select_modes_each_direction(r, dirs, target);
  };
  // The cumulative X ratios 0.5, 0.8, 1 reach 0.8 at mode 2, while Y reaches it at mode 1.
  EXPECT_EQ(select({0}, 0.8), 2u);
  EXPECT_EQ(select({1}, 0.8), 1u);
  // Several directions take the largest count: X needs 3 modes for 0.9 and Y only 1.
  EXPECT_EQ(select({0, 1}, 0.9), 3u);
  // A repeated direction changes nothing.
  EXPECT_EQ(select({0, 1, 0}, 0.8), 2u);
  EXPECT_EQ(select({2, 3, 4, 1}, 0.8), 1u);  // zero, negative and NaN total masses skipped
  // An out-of-range index 7, an empty list and a zero-mass direction each ask for no modes.
  EXPECT_EQ(select({7}, 0.5), 0u);
  EXPECT_EQ(select({}, 0.5), 0u);
  EXPECT_EQ(select({2}, 0.5), 0u);
  // An unreachable target of 2.0, like a NaN target below, returns all three modes.
  EXPECT_EQ(select({5}, 2.0), 3u);
  EXPECT_EQ(select({0}, std::numeric_limits<double>::quiet_NaN()), 3u);
}

}  // namespace
