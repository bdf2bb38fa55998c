#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <cstring>

#include "element_test_support.hpp"

namespace {

using namespace brq_elements;
using brq_elements::test_support::max_abs;
using brq_elements::test_support::max_abs_diff;

constexpr double kE = 30e9;
constexpr double kG = 12.5e9;
constexpr double kL = 4.0;

brq_model::Props props() {
  brq_model::Props p;
  p.sx = 0.3;
  p.ix = 5e-3;
  p.iy = 6e-3;
  p.iz = 2e-3;
  return p;
}

Mat12 bar_stiffness() { return local_stiffness_constant(props(), kE, kG, kL); }

TEST(Releases, ReleasedDofsFollowTheEndReleaseOrder) {
  struct Case {
    brq_model::EndReleases r;
    std::vector<std::size_t> dofs;
  };
  const Case cases[] = {
      {{}, {}},
      {{true, true, true, true}, {4, 5, 10, 11}},
      {{false, true, false, true}, {5, 11}},
      {{false, false, true, false}, {10}},
  };
  for (const Case& c : cases) EXPECT_EQ(released_dofs(c.r), c.dofs);
}

// A bar released at one end is a propped cantilever in that plane: translation stiffness
// 3EI/L³ at the released end, 3EI/L² coupling to the fixed end's rotation, 3EI/L there.
TEST(Releases, OneReleasedEndGivesThePinnedFixedStiffness) {
  struct Case {
    const char* name;
    std::size_t released;
    int t_rel, t_fix, r_fix;  // translation at the released end, translation and rotation at the other
    double ei, sign;          // sign of the translation–rotation coupling
    std::size_t other_plane_dof;
  };
  const Case cases[] = {
      {"rz_ex", 11, 7, 1, 5, kE * 2e-3, +1.0, 4},
      {"rz_or", 5, 1, 7, 11, kE * 2e-3, +1.0, 10},
      {"ry_ex", 10, 8, 2, 4, kE * 6e-3, -1.0, 5},
      {"ry_or", 4, 2, 8, 10, kE * 6e-3, -1.0, 11},
  };
  const Mat12 k0 = bar_stiffness();
  for (const Case& c : cases) {
    const Condensed out = condense_releases(k0, {c.released});
    const Mat12& k = out.k;
    const double l3 = kL * kL * kL;
    const double tol = 1e-12 * max_abs(k0);
    EXPECT_NEAR(k[12 * c.t_rel + c.t_rel], 3 * c.ei / l3, tol) << c.name;
    EXPECT_NEAR(k[12 * c.t_fix + c.t_fix], 3 * c.ei / l3, tol) << c.name;
    EXPECT_NEAR(k[12 * c.r_fix + c.r_fix], 3 * c.ei / kL, tol) << c.name;
    EXPECT_NEAR(std::abs(k[12 * c.t_fix + c.r_fix]), 3 * c.ei / (kL * kL), tol) << c.name;
    // The other plane, axial and torsion are untouched.
    for (std::size_t j = 0; j < 12; ++j) {
      EXPECT_EQ(k[12 * c.other_plane_dof + j], k0[12 * c.other_plane_dof + j]) << c.name;
      EXPECT_EQ(k[j], k0[j]) << c.name;
    }
    ASSERT_EQ(out.op.steps.size(), 1u) << c.name;
    EXPECT_EQ(out.op.steps[0].dof, c.released);
    EXPECT_EQ(out.op.steps[0].pivot, k0[12 * c.released + c.released]);
    for (std::size_t j = 0; j < 12; ++j) EXPECT_EQ(out.op.steps[0].column[j], k0[12 * j + c.released]);
  }
}

// Released at both ends, a plane has no bending stiffness at all: its translation block is exactly
// zero, not the rounding of 12EI/L³ − 9EI/L³ − 3EI/L³ (which, positive, would hold the free end of
// such a bar and let the mechanism solve), with or without shear deformation, at any length.
TEST(Releases, BothEndsReleasedLeavesNoBendingStiffnessInThatPlane) {
  struct Case {
    std::vector<std::size_t> released;
    int t_or, t_ex;   // the plane's translations
    std::size_t kept; // a translation of the other plane
  };
  const Case cases[] = {{{5, 11}, 1, 7, 2}, {{4, 10}, 2, 8, 1}, {{4, 5, 10, 11}, 1, 7, 0}, {{11, 5}, 1, 7, 2}};
  brq_model::Props sheared = props();
  sheared.sy = 0.25;
  sheared.sz = 0.2;
  for (const brq_model::Props& p : {props(), sheared})
    for (double length : {kL, 3.7, 8.382123})
      for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "length " << length << ", first release " << c.released[0]
                                          << (p.sy ? ", shear" : ""));
        const Mat12 k0 = local_stiffness_constant(p, kE, kG, length);
        const Condensed out = condense_releases(k0, c.released);
        ASSERT_EQ(out.op.steps.size(), c.released.size());
        for (std::size_t j = 0; j < 12; ++j) {
          for (std::size_t r : c.released) {
            EXPECT_EQ(out.k[12 * r + j], 0.0);
            EXPECT_EQ(out.k[12 * j + r], 0.0);
          }
        }
        for (int i : {c.t_or, c.t_ex})
          for (int j : {c.t_or, c.t_ex}) EXPECT_EQ(out.k[12 * i + j], 0.0) << i << ", " << j;
        EXPECT_EQ(out.k[12 * c.kept + c.kept], k0[12 * c.kept + c.kept]);  // axial or the other plane kept
      }
}

TEST(Releases, NegligiblePivotIsLeftUnreleased) {
  Mat12 k0 = bar_stiffness();
  k0[12 * 5 + 5] = 1e-31;
  const Condensed out = condense_releases(k0, {5});
  EXPECT_TRUE(out.op.steps.empty());
  EXPECT_EQ(out.k, k0);

  // A rotation already condensed has a zero pivot: releasing it again records nothing more.
  const Condensed twice = condense_releases(bar_stiffness(), {11, 11});
  EXPECT_EQ(twice.op.steps.size(), 1u);
  EXPECT_EQ(twice.k, condense_releases(bar_stiffness(), {11}).k);
}

TEST(Releases, IndexOutsideTheElementIsAFault) {
  EXPECT_THROW(condense_releases(bar_stiffness(), {12}), std::out_of_range);
}

TEST(ReleaseOp, CongruenceReplaysTheCondensation) {
  const Mat12 k0 = bar_stiffness();
  for (const std::vector<std::size_t>& released :
       {std::vector<std::size_t>{5}, {10, 11}, {4, 5, 10, 11}, {11, 5}}) {
    const Condensed out = condense_releases(k0, released);
    EXPECT_LE(max_abs_diff(out.op.congruence12(k0), out.k), 1e-12 * max_abs(k0));
  }
}

TEST(ReleaseOp, CongruenceWithoutStepsIsBitForBitTheArgument) {
  Mat12 m{};
  for (std::size_t i = 0; i < m.size(); ++i) m[i] = std::sin(double(i)) * 1e3;
  m[7] = -0.0;
  m[20] = std::nan("");
  const Mat12 out = ReleaseOp{}.congruence12(m);
  EXPECT_EQ(std::memcmp(out.data(), m.data(), sizeof(Mat12)), 0);
}

// Fixed-end forces of a uniform load q on a fixed–fixed bar, condensed at a released extremity
// rotation, are those of a propped cantilever: 5qL/8 and qL²/8 at the fixed end, 3qL/8 at the pin.
TEST(ReleaseOp, CondensedLoadVectorIsTheProppedCantileverReaction) {
  const double q = 12e3;
  Vec12 f{};
  f[1] = q * kL / 2;
  f[5] = q * kL * kL / 12;
  f[7] = q * kL / 2;
  f[11] = -q * kL * kL / 12;
  const Condensed out = condense_releases(bar_stiffness(), {11});
  const Vec12 g = out.op.apply_vec(f);
  EXPECT_NEAR(g[1], 5 * q * kL / 8, 1e-9 * q * kL);
  EXPECT_NEAR(g[5], q * kL * kL / 8, 1e-9 * q * kL * kL);
  EXPECT_NEAR(g[7], 3 * q * kL / 8, 1e-9 * q * kL);
  EXPECT_EQ(g[11], 0.0);
  EXPECT_EQ(ReleaseOp{}.apply_vec(f), f);
}

// The recovered rotations leave no moment at any released index, whatever the order of the
// steps: (K·d − load) vanishes there with K the unreleased stiffness; the other entries stay.
TEST(ReleaseOp, RecoveredRotationsCarryNoMomentAtTheReleases) {
  const Mat12 k = bar_stiffness();
  Vec12 d{}, load{};
  for (std::size_t i = 0; i < 12; ++i) {
    d[i] = 1e-3 * std::sin(1.0 + 0.7 * static_cast<double>(i));
    load[i] = 5e3 * std::cos(0.3 + 1.1 * static_cast<double>(i));
  }
  for (const std::vector<std::size_t>& released :
       {std::vector<std::size_t>{10}, {4, 5}, {5, 11}, {4, 5, 10, 11}}) {
    const Condensed c = condense_releases(k, released);
    const Vec12 got = c.op.recover(d, c.op.step_loads(load));
    for (std::size_t i = 0; i < 12; ++i) {
      const bool is_released = std::find(released.begin(), released.end(), i) != released.end();
      if (!is_released) {
        EXPECT_EQ(got[i], d[i]) << i;
        continue;
      }
      double moment = -load[i], scale = std::abs(load[i]);
      for (std::size_t j = 0; j < 12; ++j) {
        moment += k[12 * i + j] * got[j];
        scale += std::abs(k[12 * i + j] * got[j]);
      }
      EXPECT_NEAR(moment, 0.0, 1e-12 * scale) << "released " << i << " of " << released.size();
    }
  }
  EXPECT_EQ(ReleaseOp{}.recover(d, ReleaseOp{}.step_loads(load)), d);
}

}  // namespace
