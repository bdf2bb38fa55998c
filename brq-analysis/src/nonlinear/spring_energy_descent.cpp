#include "nonlinear/spring_energy_descent.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/static/static_pipeline.hpp"

namespace brq_analysis::nonlinear {
namespace {

// Share of their stiffness that the held springs keep when the set leaves a mechanism: the step
// then moves the mechanism by about 1/share times what the full springs would let it.
constexpr double kMechanismHold = 1e-6;
// Further solves with the share divided by this isolate the mechanism's own motion: it grows by
// the same factor each time, the elastic part of the step does not.
constexpr double kMechanismProbe = 16.0;
// Softer holds tried, each by kMechanismProbe, before a motion is taken not to be a mechanism's.
constexpr int kMechanismLevels = 4;
// Share of a step that the mechanism's own motion must make for the step to follow it alone.
constexpr double kMechanismShare = 1e-2;
// Springs that move less than this fraction of the largest motion do not take part in it; the
// same fraction bounds how far a mechanism's growth may stray from kMechanismProbe.
constexpr double kStillFraction = 1e-3;

double spring_force(const SoilSpring& spring, double k, double s) {
  return std::min(spring.f_hi, std::max(spring.f_lo, -k * s));
}

std::vector<SpringState> point_states(const SpringSet& set, const SpringPoint& at) {
  std::vector<SpringState> out(set.springs.size(), SpringState::Contact);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double r = -set.stiffness[i] * at.s[i];
    if (r < set.springs[i].f_lo) out[i] = SpringState::AtLower;
    else if (r > set.springs[i].f_hi) out[i] = SpringState::AtUpper;
  }
  return out;
}

// The set `states` solved from `at`, each held spring keeping `held_fraction` of its stiffness
// and loaded so that it still delivers its bound at `at`. Nothing when the structure of the set
// is a mechanism (or, with a small fraction, too close to one to solve).
std::optional<SpringPoint> solve_set(const SpringSet& set, const brq_model::LoadCase& load_case,
                                     std::span<const SpringState> states, const SpringPoint& at,
                                     double held_fraction) {
  const std::size_t count = states.size();
  std::vector<double> extra(count, 0.0), stiffness(count, 0.0);
  brq_model::LoadCase held = load_case;
  for (std::size_t i = 0; i < count; ++i) {
    if (states[i] == SpringState::Contact) {
      stiffness[i] = set.stiffness[i];
      continue;
    }
    stiffness[i] = held_fraction * set.stiffness[i];
    extra[i] = held_bound(set.springs[i], states[i]) + stiffness[i] * at.s[i];
    held.loads.push_back(set.load(i, extra[i]));
  }
  const brq_model::Model working = spring_set_model(set, states, held_fraction);
  std::vector<double> u_full;
  try {
    const StaticPipeline pipe = StaticPipeline::build_prevalidated(working, validate_for_analysis(working));
    u_full = pipe.solve_case(held).u_full;
  } catch (const AnalysisError&) {
    return std::nullopt;
  }
  return spring_point(set, std::move(u_full), extra, stiffness);
}

// Π'(at + t·(to − at)) along the step, in the springs' components: ρ is linear along the step,
// the spring forces piecewise linear in t.
struct StepSlope {
  const SpringSet& set;
  const SpringPoint& at;
  const SpringPoint& to;

  double operator()(double t) const {
    double d = 0.0;
    for (std::size_t i = 0; i < at.s.size(); ++i) {
      const double ds = to.s[i] - at.s[i];
      if (ds == 0.0) continue;
      const double rho = at.rho[i] + t * (to.rho[i] - at.rho[i]);
      d += ds * (rho - spring_force(set.springs[i], set.stiffness[i], at.s[i] + t * ds));
    }
    return d;
  }
};

// The step length t ≥ 0 that minimises Π along the step, nothing when Π falls without end on
// it. Π' is nondecreasing and linear between the points where a spring reaches a bound, so the
// bracketing pair of those points gives the root exactly. A Newton step (of the set at `at`) ends
// at t = 1 when no spring reaches a bound before.
std::optional<double> step_length(const SpringSet& set, const SpringPoint& at, const SpringPoint& to, bool newton) {
  const StepSlope slope{set, at, to};
  const double d0 = slope(0.0);
  if (d0 >= 0.0) return 0.0;
  std::vector<double> kinks{0.0};
  for (std::size_t i = 0; i < at.s.size(); ++i) {
    const double ds = to.s[i] - at.s[i];
    const double k = set.stiffness[i];
    if (ds == 0.0 || k == 0.0) continue;
    for (double bound : {set.springs[i].f_lo, set.springs[i].f_hi}) {
      if (!std::isfinite(bound)) continue;
      const double t = (-bound / k - at.s[i]) / ds;
      if (t > 0.0 && std::isfinite(t)) kinks.push_back(t);
    }
  }
  std::sort(kinks.begin(), kinks.end());
  kinks.erase(std::unique(kinks.begin(), kinks.end()), kinks.end());
  if (newton && (kinks.size() == 1 || kinks[1] > 1.0)) return 1.0;
  double t_lo = 0.0, d_lo = d0, t_hi = 0.0, d_hi = 0.0;
  if (slope(kinks.back()) <= 0.0) {
    // Beyond the last kink Π' is linear: a second point gives its slope.
    t_lo = kinks.back();
    d_lo = slope(t_lo);
    t_hi = 2.0 * t_lo + 1.0;
    d_hi = slope(t_hi);
    if (d_hi <= d_lo) return std::nullopt;
  } else {
    std::size_t lo = 0, hi = kinks.size() - 1;  // Π'(kinks[lo]) ≤ 0 < Π'(kinks[hi])
    while (hi - lo > 1) {
      const std::size_t mid = lo + (hi - lo) / 2;
      (slope(kinks[mid]) > 0.0 ? hi : lo) = mid;
    }
    t_lo = kinks[lo];
    d_lo = slope(t_lo);
    t_hi = kinks[hi];
    d_hi = slope(t_hi);
  }
  return std::max(t_lo, t_lo + (t_hi - t_lo) * (-d_lo / (d_hi - d_lo)));
}

// The point at + t·(to − from): a step of length t from `at` (from = at), or the motion between
// two solves from `at` taken from `at` (t = 1).
SpringPoint moved_point(const SpringPoint& at, const SpringPoint& from, const SpringPoint& to, double t) {
  SpringPoint out = at;
  for (std::size_t k = 0; k < out.u_full.size(); ++k) out.u_full[k] += t * (to.u_full[k] - from.u_full[k]);
  for (std::size_t i = 0; i < out.s.size(); ++i) {
    out.s[i] += t * (to.s[i] - from.s[i]);
    out.rho[i] += t * (to.rho[i] - from.rho[i]);
  }
  return out;
}

std::vector<double> corrections_at(const SpringSet& set, const SpringPoint& at) {
  std::vector<double> out(at.s.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double elastic = -set.stiffness[i] * at.s[i];
    out[i] = spring_force(set.springs[i], set.stiffness[i], at.s[i]) - elastic;
  }
  return out;
}

// How the held springs meet a motion ds of the springs (those without stiffness left out): none
// in contact takes part, and every held one that takes part moves away from its bound's side.
struct MotionReading {
  bool frees = true;         // no spring stops the motion
  bool lifts = false;        // some spring held at its lower bound takes part
  bool drives = false;       // some spring held at its upper bound takes part
  double largest = 0.0;
};

MotionReading read_motion(const SpringSet& set, std::span<const SpringState> states, std::span<const double> ds) {
  MotionReading out;
  for (std::size_t i = 0; i < ds.size(); ++i)
    if (set.stiffness[i] != 0.0) out.largest = std::max(out.largest, std::abs(ds[i]));
  if (out.largest == 0.0) return MotionReading{false};
  for (std::size_t i = 0; i < ds.size(); ++i) {
    if (set.stiffness[i] == 0.0 || std::abs(ds[i]) <= kStillFraction * out.largest) continue;
    // The elastic reaction −k·s moves by −k·ds: away from a lower bound when it falls.
    const double reaction_change = -set.stiffness[i] * ds[i];
    if (states[i] == SpringState::AtLower && reaction_change < 0.0) out.lifts = true;
    else if (states[i] == SpringState::AtUpper && reaction_change > 0.0) out.drives = true;
    else out.frees = false;
  }
  return out;
}

std::vector<double> spring_motion(const SpringPoint& from, const SpringPoint& to) {
  std::vector<double> ds(from.s.size());
  for (std::size_t i = 0; i < ds.size(); ++i) ds[i] = to.s[i] - from.s[i];
  return ds;
}

// True when the springs' motion from `first` to `second` grows kMechanismProbe-fold from
// `second` to `third` (solves with ever softer holds): a true mechanism does, a soft elastic
// mode of the structure does not.
bool grows_as_mechanism(const SpringPoint& first, const SpringPoint& second, const SpringPoint& third) {
  double largest = 0.0, stray = 0.0;
  for (std::size_t i = 0; i < first.s.size(); ++i) {
    const double later = third.s[i] - second.s[i];
    largest = std::max(largest, std::abs(later));
    stray = std::max(stray, std::abs(later - kMechanismProbe * (second.s[i] - first.s[i])));
  }
  return largest > 0.0 && stray <= kStillFraction * largest;
}

// Whether the motion from `first` to `second` (solves from `at` with holds `hold`·kMechanismProbe
// and `hold`) is a mechanism's: softer holds are tried until the motion grows as one, each solve
// counting as a pass. Its reading when it is.
std::optional<MotionReading> confirm_mechanism(const SpringSet& set, const brq_model::LoadCase& load_case,
                                               std::span<const SpringState> states, const SpringPoint& at,
                                               SpringPoint first, SpringPoint second, double hold,
                                               ActiveSetFinish& finish, std::uint64_t passes_left) {
  for (int level = 0; level < kMechanismLevels && finish.passes < passes_left; ++level) {
    ++finish.passes;
    hold /= kMechanismProbe;
    std::optional<SpringPoint> third = solve_set(set, load_case, states, at, hold);
    if (!third) break;
    if (grows_as_mechanism(first, second, *third)) return read_motion(set, states, spring_motion(second, *third));
    first = std::move(second);
    second = std::move(*third);
  }
  return std::nullopt;
}

// The largest out-of-balance of the springs' components at `at`.
double spring_imbalance(const SpringSet& set, const SpringPoint& at) {
  double out = 0.0;
  for (std::size_t i = 0; i < at.s.size(); ++i)
    out = std::max(out, std::abs(at.rho[i] - spring_force(set.springs[i], set.stiffness[i], at.s[i])));
  return out;
}

}  // namespace

SpringPoint spring_point(const SpringSet& set, std::vector<double> u_full, std::span<const double> extra,
                         std::span<const double> stiffness_used) {
  SpringPoint out;
  out.u_full = std::move(u_full);
  out.s.resize(extra.size());
  out.rho.resize(extra.size());
  for (std::size_t i = 0; i < extra.size(); ++i) {
    out.s[i] = spring_displacement(set, i, out.u_full);
    out.rho[i] = extra[i] - stiffness_used[i] * out.s[i];
  }
  return out;
}

ActiveSetFinish descend_spring_energy(const SpringSet& set, const brq_model::LoadCase& load_case,
                                      const SpringPoint& start, double scale, std::uint64_t passes_left) {
  const double margin = kSpringSwitchTol * scale;
  ActiveSetFinish finish;
  SpringPoint at = start;
  while (finish.passes < passes_left) {
    const std::vector<SpringState> states = point_states(set, at);
    ++finish.passes;
    std::optional<SpringPoint> to = solve_set(set, load_case, states, at, 0.0);
    const bool newton = to.has_value();
    std::vector<std::size_t> changing;
    if (newton) {
      for (std::size_t i = 0; i < states.size(); ++i)
        if (next_spring_state(states[i], -set.stiffness[i] * to->s[i], set.springs[i].f_lo, set.springs[i].f_hi,
                              margin) != states[i])
          changing.push_back(i);
      if (changing.empty()) {
        finish.corrections = corrections_at(set, *to);
        return finish;
      }
    } else {
      // The set leaves a mechanism: the held springs keep a small share of their stiffness, then
      // a sixteenth of it. The difference of the two solves is the mechanism's own motion, along
      // which Π is linear until a spring meets its bound. When the loads drive it, the step goes
      // along it; when it moves away from every held spring it takes part in, and softer holds
      // confirm that it grows as a mechanism, nothing can stop it.
      if (passes_left - finish.passes < 2) break;
      finish.passes += 2;
      to = solve_set(set, load_case, states, at, kMechanismHold);
      std::optional<SpringPoint> probe = solve_set(set, load_case, states, at, kMechanismHold / kMechanismProbe);
      if (!to) break;
      if (probe) {
        SpringPoint along = moved_point(at, *to, *probe, 1.0);
        const MotionReading mechanism = read_motion(set, states, spring_motion(at, along));
        const MotionReading step = read_motion(set, states, spring_motion(at, *to));
        if (mechanism.largest >= kMechanismShare * step.largest && StepSlope{set, at, along}(0.0) < 0.0) {
          if (mechanism.frees) {
            const std::optional<MotionReading> confirmed = confirm_mechanism(
                set, load_case, states, at, *to, *probe, kMechanismHold / kMechanismProbe, finish, passes_left);
            if (confirmed && confirmed->frees) refuse_no_spring_equilibrium(load_case, confirmed->lifts, confirmed->drives);
          }
          to = std::move(along);
        }
      }
    }
    const std::optional<double> length = step_length(set, at, *to, newton);
    if (!length) {
      const MotionReading motion = read_motion(set, states, spring_motion(at, *to));
      refuse_no_spring_equilibrium(load_case, motion.lifts, motion.drives);
    }
    if (*length == 0.0) {
      // No step lowers the energy. With the set of its Newton step still changing, the set cycles
      // at rounding level; past a mechanism, `at` is the answer if it is in balance, and the
      // descent is stuck otherwise.
      if (!changing.empty())
        throw AnalysisError(AnalysisError::Message{
            "nonlinear Winkler soil: the set of springs in contact cycles without settling in load case " +
            std::to_string(load_case.id) + " (" + spring_list(set, changing) +
            " keep changing state); refine the springs or the loading"});
      if (spring_imbalance(set, at) > margin) break;
      finish.corrections = corrections_at(set, at);
      return finish;
    }
    at = *length == 1.0 ? std::move(*to) : moved_point(at, at, *to, *length);
  }
  return finish;
}

}  // namespace brq_analysis::nonlinear
