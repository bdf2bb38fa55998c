// Integration stations of the frame element: Gauss–Lobatto rules mapped onto the bar, or one hinge.
#include <array>
#include <type_traits>

#include "brq_fiber/frame/fiber_frame_element.hpp"

namespace brq_fiber::frame {

namespace {

struct RulePoint {
  double x;  // on [−1, 1]
  double w;
};

// Points on [−1, 1] by ascending x; rule n occupies the first n entries of row n − 1.
constexpr std::array<std::array<RulePoint, 7>, 7> kLobatto{{
    {{{0.0, 2.0}}},
    {{{-1.0, 1.0}, {1.0, 1.0}}},
    {{{-1.0, 1.0 / 3}, {0.0, 4.0 / 3}, {1.0, 1.0 / 3}}},
    {{{-1.0, 1.0 / 6}, {-0.4472135954999579, 5.0 / 6}, {0.4472135954999579, 5.0 / 6}, {1.0, 1.0 / 6}}},
    {{{-1.0, 0.1}, {-0.6546536707079771, 49.0 / 90}, {0.0, 32.0 / 45}, {0.6546536707079771, 49.0 / 90},
      {1.0, 0.1}}},
    {{{-1.0, 1.0 / 15}, {-0.7650553239294647, 0.378474956297847}, {-0.2852315164806451, 0.5548583770354863},
      {0.2852315164806451, 0.5548583770354863}, {0.7650553239294647, 0.378474956297847}, {1.0, 1.0 / 15}}},
    {{{-1.0, 1.0 / 21}, {-0.8302238962785669, 0.2768260473615659}, {-0.46884879347071423, 0.43174538120986267},
      {0.0, 256.0 / 525}, {0.46884879347071423, 0.43174538120986267}, {0.8302238962785669, 0.2768260473615659},
      {1.0, 1.0 / 21}}},
}};

}  // namespace

std::vector<Station> stations_of(const StationRule& rule, double l) {
  if (const auto* hinge = std::get_if<Concentrated>(&rule)) return {{hinge->xi, hinge->hinge_length}};
  const std::uint64_t n = std::get<GaussLobatto>(rule).points;
  std::vector<Station> out;
  out.reserve(n);
  for (std::uint64_t i = 0; i < n; ++i) {
    const RulePoint& p = kLobatto[n - 1][i];
    out.push_back({(p.x + 1.0) / 2.0, l * p.w / 2.0});
  }
  return out;
}

}  // namespace brq_fiber::frame
