// The ultimate strain planes of the pivot domains along one neutral-axis direction.
#include <algorithm>
#include <cmath>
#include <limits>

#include "brq_rc/capacity.hpp"

namespace brq_rc::capacity {

namespace {
// The smallest positive normal double; it floors the depths below so the plane slopes never divide
// by zero.
constexpr double kTiny = std::numeric_limits<double>::min();
}

PivotGeometry pivot_geometry(std::span<const state::Fibre> fibres, std::size_t concrete_count, double cy, double cz,
                             const ParabolaRectangle& law) {
  PivotGeometry g;
  g.eps_c2 = law.eps_c2;
  g.eps_cu2 = law.eps_cu2;
  g.levels.reserve(fibres.size());
  // Levels are kept in fibre order, so action_at can pair levels[i] with fibres[i].
  for (const state::Fibre& f : fibres) g.levels.push_back(cy * f.y + cz * f.z);
  const auto levels = std::span<const double>(g.levels);
  const auto concrete = levels.first(concrete_count);
  const auto bars = levels.subspan(concrete_count);
  // The concrete fibres set the top and the depth; with no concrete the bars stand in for them.
  const auto outer = concrete.empty() ? bars : concrete;
  const auto [lo, hi] = std::minmax_element(outer.begin(), outer.end());
  g.lambda_top = *hi;
  const double lambda_cb = *lo;
  // The steel pivot is the lowest bar; without bars it is the lowest concrete fibre.
  g.lambda_bot = bars.empty() ? lambda_cb : *std::min_element(bars.begin(), bars.end());
  const double h = std::max(g.lambda_top - lambda_cb, kTiny);
  // Pivot C lies (1 - eps_c2/eps_cu2)*h below the top; eps_c2 = 0.002, eps_cu2 = 0.0035 and h =
  // 0.5 put it about 0.214 below.
  g.lambda_c = g.lambda_top - (1.0 - law.eps_c2 / law.eps_cu2) * h;
  g.d_c = std::max(g.lambda_top - g.lambda_c, kTiny);
  return g;
}

state::Vec3 action_at(std::span<const state::Fibre> fibres, const PivotGeometry& g, double x) {
  const double ud = kSteelStrainLimit;
  double top = 0.0, bot = 0.0;
  // For x in [0, 1] the plane turns about the steel pivot: the bottom stays at eps_ud, and the top
  // runs from eps_ud to -eps_cu2.
  if (x <= 1.0) {
    bot = ud;
    top = ud - x * (g.eps_cu2 + ud);
  } else if (x <= 2.0) {
    // For x in (1, 2] the top stays at -eps_cu2, and the bottom moves until, at x = 2, the plane
    // passes through -eps_c2 at pivot C.
    top = -g.eps_cu2;
    bot = ud + (x - 1.0) * ((g.lambda_bot - g.lambda_top) * (g.eps_c2 - g.eps_cu2) / g.d_c - g.eps_cu2 - ud);
  } else {
    top = -g.eps_cu2 + (x - 2.0) * (g.eps_cu2 - g.eps_c2);
    // The bottom keeps the plane through -eps_c2 at pivot C. At x = 3 the top is -eps_c2, so
    // eps_c2 + top = 0 and the bottom is -eps_c2 too, giving uniform strain.
    bot = (g.lambda_bot - g.lambda_c) * (g.eps_c2 + top) / g.d_c - g.eps_c2;
  }
  // When all outer levels coincide the slope is undefined, so every fibre takes the mean of top
  // and bottom.
  const bool flat = !(std::abs(g.lambda_top - g.lambda_bot) > kTiny);
  const double slope = flat ? 0.0 : (top - bot) / (g.lambda_top - g.lambda_bot);
  state::Vec3 r{};
  for (std::size_t i = 0; i < fibres.size(); ++i) {
    const double eps = flat ? (bot + top) / 2.0 : bot + slope * (g.levels[i] - g.lambda_bot);
    const double force = state::fibre_stress(fibres[i].law, eps) * fibres[i].area;
    r[0] += force;
    // Signs follow section.hpp: My = sum(F*z), Mz = -sum(F*y).
    r[1] += force * fibres[i].z;
    r[2] -= force * fibres[i].y;
  }
  return r;
}

}  // namespace brq_rc::capacity
