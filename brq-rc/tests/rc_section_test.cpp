// The section builder and the layout words: grid, minimum steel, verdict row, missing law, row
// spacing and mirror axes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "brq_rc/rc_error.hpp"
#include "brq_rc/rc_section.hpp"

namespace brq_rc {
namespace {

// Runs f and returns the RcError text, or "no error" when nothing is thrown; other exception types
// propagate.
template <typename F>
std::string error_of(F&& f) {
  try {
    f();
  } catch (const RcError& e) {
    return e.what();
  }
  return "no error";
}

// A 0.3 x 0.5 grid split 2 x 1 has cells 0.15 wide, so the centres are at y = −0.15 + 0.075 =
// −0.075 and +0.075, each of area 0.15 × 0.5 = 0.075.
TEST(RcSection, RectangleGridColumnsOuter) {
  RcSection s;
  s.set_concrete_rectangle(0.3, 0.5, 2, 1);
  ASSERT_EQ(s.fibres().size(), 2u);
  EXPECT_DOUBLE_EQ(s.fibres()[0].y, -0.075);
  EXPECT_EQ(s.fibres()[0].z, 0.0);
  EXPECT_DOUBLE_EQ(s.fibres()[1].y, 0.075);
  EXPECT_DOUBLE_EQ(s.fibres()[1].area, 0.075);
  s.set_concrete_rectangle(0.3, 0.5, 3, 4);
  // With nz = 4 the cell height is 0.125, so row 1's centre is −0.25 + 1.5 × 0.125 = −0.0625.
  EXPECT_DOUBLE_EQ(s.fibres()[1].z, -0.0625);  // fibre i*nz + k: column 0, row 1
  // A zero count gives an empty grid rather than an error.
  s.set_concrete_rectangle(0.3, 0.5, 0, 4);
  EXPECT_TRUE(s.fibres().empty());
}

TEST(RcSection, MinimumSteelAndMissingLaw) {
  RcSection s;
  s.set_concrete_rectangle(0.3, 0.5, 3, 5);
  s.add_rebar(0.0, -0.2, 3e-4, 5e8);
  const std::string no_law = "call set_concrete(...) before computing the section capacity";
  // Each check that needs the law refuses the same way before set_concrete is called.
  EXPECT_EQ(error_of([&] { s.min_steel(2.2e6, 5e8); }), no_law);
  EXPECT_EQ(error_of([&] { s.verdict({1.0, 0.0, 0.0}); }), no_law);
  EXPECT_EQ(error_of([&] { s.solve_state({}); }), no_law);
  s.set_concrete(20e6, 0.002, 0.0035, 2.0, 2e11);
  // The result is max(0.26·fctm/fyk, 0.0013) times 0.15, the 0.3 × 0.5 grid area. With 2.2e6, 0.26
  // × 2.2e6/5e8 = 0.001144 falls below the 0.0013 floor; 2.9e6 gives 0.001508, above it.
  EXPECT_NEAR(s.min_steel(2.2e6, 5e8), 0.0013 * 0.15, 1e-15);
  EXPECT_NEAR(s.min_steel(2.9e6, 5e8), 0.26 * 2.9e6 / 5e8 * 0.15, 1e-15);
  EXPECT_EQ(error_of([&] { s.min_steel(2.2e6, 0.0); }), "sigma-epsilon law parameter fyk must be finite and > 0");
  s.add_fiber(0.0, 0.0, -1.0);
  // The 3 × 5 grid holds fibres 0 to 14, so the appended fibre is index 15.
  EXPECT_EQ(error_of([&] { s.min_steel(2.2e6, 5e8); }), "concrete fibre 15 is malformed: negative area");
  RcSection empty;
  empty.set_concrete(20e6, 0.002, 0.0035, 2.0, 2e11);
  // With the law set but no fibres or bars, the refusal comes from the capacity search.
  EXPECT_EQ(error_of([&] { empty.min_steel(2.2e6, 5e8); }),
            "interaction-surface radial search could not bracket the capacity (empty section, or no depth along "
            "the loading direction)");
}

TEST(RcSection, LawChecksKeepThePreviousLaw) {
  RcSection s;
  s.set_concrete_rectangle(0.3, 0.5, 3, 10);
  // set_concrete accepts a zero steel_e; only the later solve refuses it.
  s.set_concrete(20e6, 0.002, 0.0035, 2.0, 0.0);  // steel_e is checked by the solve
  EXPECT_EQ(error_of([&] { s.solve_state({1.0, 0.0, 0.0}); }),
            "sigma-epsilon law parameter steel_e must be finite and > 0");
  s.set_concrete(20e6, 0.002, 0.0035, 2.0, 2e11);
  // A refused law leaves the previous one in place, as the converged solve below shows. eps_c2
  // above eps_cu2 is reported under eps_cu2.
  EXPECT_EQ(error_of([&] { s.set_concrete(20e6, 0.0035, 0.002, 2.0, 2e11); }),
            "sigma-epsilon law parameter eps_cu2 must be finite and > 0");
  EXPECT_EQ(error_of([&] { s.set_concrete_bilinear(30e9, 0.0, 2e11); }),
            "sigma-epsilon law parameter fy must be finite and > 0");
  EXPECT_TRUE(s.solve_state({-1e5, 0.0, 0.0}).converged);  // the parabola-rectangle law is still set
  s.set_concrete_linear_elastic(30e9, 2e11);
  EXPECT_EQ(error_of([&] { s.capacity({1.0, 0.0, 0.0}); }),
            "capacity requested on a concrete law with no ultimate strain (need a parabola-rectangle law with "
            "eps_cu2/eps_c2)");
}

TEST(RcSection, VerdictRow) {
  RcSection s;
  s.set_concrete(20e6, 0.002, 0.0035, 2.0, 2e11);
  // A zero action is not checked, so even a section with no fibres gives OK, value 0 and margin 1.
  const Verdict zero = s.verdict({});
  EXPECT_EQ(zero.marker, "OK");
  EXPECT_EQ(zero.quantity, "ULS interaction utilization (N,My,Mz)");
  EXPECT_EQ(zero.value, 0.0);
  EXPECT_EQ(zero.unit, "");
  EXPECT_EQ(zero.margin, 1.0);
  EXPECT_EQ(zero.citation, "EN 1992-1-1 §6.1");
  s.set_concrete_rectangle(0.3, 0.5, 3, 50);
  // 1e8 N on 0.15 m² is about 667 MPa against fcd 20 MPa, so the utilization exceeds 1 and the
  // margin goes negative.
  const Verdict over = s.verdict({-1e8, 0.0, 0.0});
  EXPECT_EQ(over.marker, "NOT OK");
  EXPECT_LT(over.margin, 0.0);
  EXPECT_EQ(s.utilization({-1e8, 0.0, 0.0}), over.value);
}

TEST(RebarLayout, RowsAndMirrorWords) {
  RebarLayout l;
  // Expected y values: 0.1, the midpoint of this single-bar row, then −0.1, 0.0, 0.1 from the next
  // row; the zero-count row adds nothing.
  l.row(1, 0.0, 0.2, 0.05, 3.1e-4, 5e8);
  l.row(3, -0.1, 0.1, -0.05, 3.1e-4, 5e8);
  l.row(0, -0.1, 0.1, -0.05, 3.1e-4, 5e8);
  ASSERT_EQ(l.bars.size(), 4u);
  EXPECT_EQ(l.bars[0].y, 0.1);
  EXPECT_EQ(l.bars[1].y, -0.1);
  EXPECT_EQ(l.bars[2].y, 0.0);
  EXPECT_EQ(l.bars[3].y, 0.1);
  EXPECT_EQ(mirror_axis("y"), MirrorAxis::Y);
  EXPECT_EQ(mirror_axis("Z"), MirrorAxis::Z);
  for (const char* word : {"YZ", "x", ""})
    EXPECT_EQ(error_of([&] { mirror_axis(word); }),
              std::string("unknown reflection axis '") + word + "' (use 'Y' to flip z, or 'Z' to flip y)");
}

// Grid and row sizes are bounded before anything is touched; the grid product is not formed, so
// 2^32 x 2^32 (0 in 64 bits) is refused too.
TEST(RcSection, GridAndRowSizesAreBounded) {
  RcSection s;
  s.set_concrete_rectangle(0.3, 0.5, 2, 1);
  const std::uint64_t big = std::uint64_t{1} << 32;
  // 1001 × 1000 = 1,001,000 is just over the limit, while 1000 × 1000 below is accepted exactly at
  // it.
  const std::pair<std::uint64_t, std::uint64_t> refused[] = {{big, big}, {1'000'001, 1}, {1, 1'000'001}, {1001, 1000}};
  for (const auto& [ny, nz] : refused) {
    EXPECT_EQ(error_of([&] { s.set_concrete_rectangle(0.3, 0.5, ny, nz); }),
              "concrete grid of " + std::to_string(ny) + " x " + std::to_string(nz) +
                  " fibres exceeds the limit of 1000000");
    // Each refused call leaves the earlier 2-fibre grid in place.
    EXPECT_EQ(s.fibres().size(), 2u);
  }
  // A zero dimension empties the grid even with 2^32 on the other side.
  s.set_concrete_rectangle(0.3, 0.5, 0, big);
  EXPECT_TRUE(s.fibres().empty());
  s.set_concrete_rectangle(0.3, 0.5, 1000, 1000);
  EXPECT_EQ(s.fibres().size(), 1'000'000u);

  RebarLayout l;
  l.row(2, 0.0, 0.2, 0.05, 3.1e-4, 5e8);
  // The all-ones count is refused by the size check before any spacing is computed from count − 1.
  for (std::uint64_t count : {std::uint64_t{1'000'001}, ~std::uint64_t{0}}) {
    EXPECT_EQ(error_of([&] { l.row(count, 0.0, 0.2, 0.05, 3.1e-4, 5e8); }),
              "rebar row of " + std::to_string(count) + " bars exceeds the limit of 1000000");
    EXPECT_EQ(l.bars.size(), 2u);
  }
  // One million bars is the largest row accepted, added to the 2 already there.
  l.row(1'000'000, 0.0, 0.2, 0.05, 3.1e-4, 5e8);
  EXPECT_EQ(l.bars.size(), 1'000'002u);
}

}  // namespace
}  // namespace brq_rc
