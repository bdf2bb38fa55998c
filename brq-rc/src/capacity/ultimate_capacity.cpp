// The capacity point on the action's ray: a sweep of the pivot parameter and a bisection for one
// neutral-axis direction, then, for a biaxial action, a bracketed root search on that direction
// until the capacity moment has no component across the action's moment.
#include <cmath>
#include <limits>
#include <optional>

#include "brq_model/interrupt.hpp"
#include "brq_rc/capacity.hpp"
#include "brq_rc/rc_error.hpp"
#include "turn_to_ray.hpp"

namespace brq_rc::capacity {

namespace {

using state::Vec3;

constexpr double kTiny = std::numeric_limits<double>::min();
constexpr int kSweepSteps = 512;
constexpr int kHalvings = 80;
constexpr double kPi = 3.14159265358979323846;
constexpr int kAngleSamples = 16;  // per quarter turn, each side of the action's direction

struct Search {
  std::span<const state::Fibre> fibres;
  std::size_t concrete_count;
  ParabolaRectangle law;
  SectionAction action;
  double m;  // |(My, Mz)| of the action
  mutable brq_model::InterruptPoll poll;  // ticked at each plane evaluated

  Vec3 at(const PivotGeometry& g, double x) const {
    poll.tick();
    return action_at(fibres, g, x);
  }

  double projected(const Vec3& r) const { return (action.my * r[1] + action.mz * r[2]) / m; }
  double dot(const Vec3& r) const { return action.n * r[0] + m * projected(r); }
  double cross(const Vec3& r) const { return action.n * projected(r) - m * r[0]; }
  // Component of R's moment across the action's moment.
  double across(const Vec3& r) const { return (action.my * r[2] - action.mz * r[1]) / m; }

  // The ray point for the neutral axis turned by theta from the action's moment direction; none
  // when no swept plane crosses the ray on the action's side.
  std::optional<Vec3> ray_point(double theta) const {
    const double c = std::cos(theta), s = std::sin(theta);
    const double uy = (c * action.my - s * action.mz) / m;
    const double uz = (s * action.my + c * action.mz) / m;
    const PivotGeometry g = pivot_geometry(fibres, concrete_count, uz, -uy, law);
    Vec3 prev = at(g, 0.0);
    double x_prev = 0.0;
    for (int k = 1; k <= kSweepSteps; ++k) {
      const double xk = 3.0 * k / kSweepSteps;
      const Vec3 next = at(g, xk);
      const double c0 = cross(prev), c1 = cross(next);
      const bool sides = c0 == 0.0 || c1 == 0.0 || ((c0 < 0.0) != (c1 < 0.0));
      if (sides && (dot(prev) > 0.0 || dot(next) > 0.0)) return bisect(g, x_prev, c0, xk, next);
      prev = next;
      x_prev = xk;
    }
    return std::nullopt;
  }

  Vec3 bisect(const PivotGeometry& g, double lo, double cross_lo, double hi, Vec3 candidate) const {
    for (int i = 0; i < kHalvings; ++i) {
      const double mid = (lo + hi) / 2.0;
      const Vec3 r = at(g, mid);
      const double c = cross(r);
      if ((c < 0.0) == (cross_lo < 0.0)) {
        lo = mid;
        cross_lo = c;
      } else {
        hi = mid;
        candidate = r;
      }
    }
    return candidate;
  }

  bool parallel(const Vec3& r) const { return capacity::parallel(r, across(r)); }
};

Vec3 biaxial_capacity(const Search& s) {
  const std::optional<Vec3> r0 = s.ray_point(0.0);
  if (r0 && s.parallel(*r0)) return *r0;
  // Walk outwards on both sides; the first sign change of the cross component brackets the root.
  std::optional<AngleSample> last[2];
  if (r0) last[0] = last[1] = AngleSample{0.0, *r0, s.across(*r0)};
  const double step = kPi / 2.0 / kAngleSamples;
  for (int k = 1; k < kAngleSamples; ++k) {
    for (int side = 0; side < 2; ++side) {
      const double theta = (side == 0 ? 1.0 : -1.0) * k * step;
      const std::optional<Vec3> r = s.ray_point(theta);
      if (!r) {
        last[side].reset();
        continue;
      }
      const AngleSample here{theta, *r, s.across(*r)};
      if (s.parallel(here.r)) return here.r;
      if (last[side] && (last[side]->across < 0.0) != (here.across < 0.0)) {
        return turn_to_ray([&s](double t) { return s.ray_point(t); }, [&s](const Vec3& p) { return s.across(p); },
                           *last[side], here);
      }
      last[side] = here;
    }
  }
  throw RcError(RcError::NoBracket{});
}

}  // namespace

SectionAction ultimate_capacity(const ConcreteSection& section, std::span<const Rebar> rebars,
                                const SectionAction& action) {
  const std::pair<double, const char*> components[] = {{action.n, "N"}, {action.my, "My"}, {action.mz, "Mz"}};
  for (const auto& [value, name] : components)
    if (!std::isfinite(value)) throw RcError(RcError::NonFiniteAction{name});
  const auto* law = std::get_if<ParabolaRectangle>(&section.law);
  if (!law) throw RcError(RcError::NoUltimateStrain{});
  state::validate(section, rebars, action);
  const std::vector<state::Fibre> fibres = state::fibre_list(section, rebars);
  if (fibres.empty()) throw RcError(RcError::SingularTangent{});

  const double m = std::hypot(action.my, action.mz);
  Vec3 r{};
  if (m > 1e-12 * std::max(std::abs(action.n), kTiny)) {
    r = biaxial_capacity(Search{fibres, section.fibres.size(), *law, action, m,
                                brq_model::InterruptPoll::per_units(fibres.size(), state::kFibresPerLook)});
  } else {
    const PivotGeometry g = pivot_geometry(fibres, section.fibres.size(), 0.0, -1.0, *law);
    r = action_at(fibres, g, action.n >= 0.0 ? 0.0 : 3.0);
  }
  return {r[0], r[1], r[2]};
}

}  // namespace brq_rc::capacity
