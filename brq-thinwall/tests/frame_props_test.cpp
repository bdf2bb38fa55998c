// Frame section record of a thin-walled section, and the Resal correction.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "brq_thinwall/frame_props.hpp"
#include "brq_thinwall/resal.hpp"
#include "brq_thinwall/thinwall_error.hpp"

namespace brq_thinwall {
namespace {

TEST(FrameProps, ChannelRecord) {
  // A channel: flanges 0.1 long at z = ±0.15 joined by a web along y = 0, all 0.008 thick.
  WallGraph g{{{0.1, -0.15}, {0, -0.15}, {0, 0.15}, {0.1, 0.15}}, {{0, 1, 0.008}, {1, 2, 0.008}, {2, 3, 0.008}}, {}};
  const ThinWallProps p = g.properties();
  // The node is added after properties(), so it moves the extreme fibres but not the section
  // properties.
  g.nodes.push_back({5.0, 0.0});  // on no branch, still an extreme fibre
  const ExtremeFibres e = extreme_fibres(g, p.centroid);
  EXPECT_DOUBLE_EQ(e.vy, 5.0 - p.centroid.y);
  // The web at y = 0 is the farthest fibre on the −y side.
  EXPECT_DOUBLE_EQ(e.wy, p.centroid.y);
  EXPECT_DOUBLE_EQ(e.vz, 0.15 - p.centroid.z);
  EXPECT_DOUBLE_EQ(e.wz, p.centroid.z + 0.15);
  const brq_model::Props r = to_props(p, e);
  EXPECT_EQ(r.sx, p.area);
  EXPECT_EQ(r.sy, p.a_sy);
  EXPECT_EQ(r.sz, p.a_sz);
  EXPECT_EQ(r.ix, p.j);
  EXPECT_EQ(r.ipol, p.iy + p.iz);
  EXPECT_FALSE(r.exty);
  // All nodes on y = yc: nothing on either side.
  const WallGraph web{{{0, 0}, {0, 1}}, {{0, 1, 0.01}}, {}};
  const ExtremeFibres w = extreme_fibres(web, web.properties().centroid);
  EXPECT_EQ(w.vy, 0.0);
  EXPECT_EQ(w.wy, 0.0);
  EXPECT_FALSE(web.properties().a_sy);
  EXPECT_FALSE(to_props(web.properties(), w).sy);
}

TEST(Resal, FlangeShareOfTheShear) {
  // With no flanges, the web carries all of the applied shear.
  const ResalCorrection none = resal(100.0, {});
  EXPECT_EQ(none.delta_v, 0.0);
  EXPECT_EQ(none.v_web, 100.0);
  EXPECT_EQ(none.factor, 0.0);
  const std::vector<ResalFlange> one{{0.01, 0.1, 2e8}};
  const ResalCorrection r = resal(0.0, one);
  // 0.1 × (0.01 × 2e8) = 2e5. With zero applied shear, the web carries its negative.
  EXPECT_DOUBLE_EQ(r.delta_v, 2e5);
  EXPECT_DOUBLE_EQ(r.v_web, -2e5);
  EXPECT_FALSE(r.factor);
  EXPECT_FALSE(resal(-0.0, one).factor);

  const double nan = std::numeric_limits<double>::quiet_NaN(), big = 1e200;
  // Returns the error text, or "no error" when resal does not throw.
  auto message = [](double v, std::vector<ResalFlange> f) {
    try {
      resal(v, f);
    } catch (const ThinWallError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message(nan, {}), "non-finite Resal quantity: v_applied");
  EXPECT_EQ(message(1.0, {{0.01, 0.1, nan}}), "non-finite Resal quantity: flange sigma");
  // The area is checked before tan_alpha, so NaN in both reports the area.
  EXPECT_EQ(message(1.0, {{nan, nan, 1.0}}), "non-finite Resal quantity: flange area");
  // Each input is finite, but 1e200³ overflows, so only the sum is refused.
  EXPECT_EQ(message(1.0, {{big, big, big}}), "non-finite Resal quantity: delta_v");
}

}  // namespace
}  // namespace brq_thinwall
