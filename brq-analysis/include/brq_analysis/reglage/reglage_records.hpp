// The records of a tuning request: unknown factors (load-case amplitudes, cable unstrained-length
// changes), target goals on response quantities, the options, the resolved forms the solution
// paths work on, and the result.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "brq_analysis/cable_static/cable_static.hpp"
#include "brq_model/model.hpp"

namespace brq_analysis::reglage {

struct CaseFactor {
  brq_model::Id case_id = 0;  // user id of a template load case
};
struct CableL0 {
  brq_model::Id cable = 0;  // user id of a cable element
};
using RegUnknown = std::variant<CaseFactor, CableL0>;

// "CaseFactor { case: 3 }", "CableL0 { cable: 2 }".
std::string debug_text(const RegUnknown& unknown);

struct UnknownEntry {
  RegUnknown unknown;
  double weight = 1.0;
  double lower = 0.0;  // an infinite bound is an open side
  double upper = 0.0;
};

struct Equality {
  double value = 0.0;
};
struct Range {
  double lower = 0.0;
  double upper = 0.0;
};
using RegGoal = std::variant<Equality, Range>;

// dof and comp are 0..5 (dx..rz; N, Ty, Tz, Mx, My, Mz); end 0 origin, 1 extremity.
struct Displacement {
  brq_model::Id node = 0;
  std::uint64_t dof = 0;
};
struct Reaction {
  brq_model::Id node = 0;
  std::uint64_t dof = 0;
};
struct BarForce {
  brq_model::Id bar = 0;
  std::uint64_t end = 0;
  std::uint64_t comp = 0;
};
struct CableTension {
  brq_model::Id cable = 0;  // horizontal tension h
};
using RegObservable = std::variant<Displacement, Reaction, BarForce, CableTension>;

// "BarForce { bar: 4, end: 1, comp: 5 }".
std::string debug_text(const RegObservable& observable);

struct TargetEntry {
  RegGoal goal;
  RegObservable observable;
};

struct ReglageOptions {
  cable_static::CableStaticOptions cable;  // inner equilibrium solves (cable path only)
  std::uint64_t max_outer = 30;
  double tol_drift_rel = 1e-10;
  double tol_feas_rel = 1e-9;
  double svd_rank_tol = 1e-10;
};

struct ResolvedUnknown {
  enum class Kind : std::uint8_t { LoadCase = 0, Cable = 1 };
  Kind kind = Kind::LoadCase;
  std::size_t position = 0;  // in the model's load-case list or cable list
  double l0 = 0.0;           // the cable's current unstrained length
};

struct ResolvedTarget {
  enum class Goal : std::uint8_t { Equality = 0, Range = 1 };
  enum class Observable : std::uint8_t { Displacement = 0, Reaction = 1, BarForce = 2, CableTension = 3 };
  Goal goal = Goal::Equality;
  double lower = 0.0;  // the value of an equality
  double upper = 0.0;
  Observable observable = Observable::Displacement;
  std::size_t position = 0;   // full DOF index, bar position or cable position
  std::size_t sub_index = 0;  // bar force: end * 6 + comp
  double scale = 1.0;
};

using Bounds = std::vector<std::pair<double, double>>;

struct ReglageResult {
  std::vector<double> factors;
  std::vector<double> observables;
  std::vector<double> violation_trace;
  std::vector<double> target_multipliers;
  std::vector<double> bound_multipliers;
  std::optional<cable_static::CableStaticResults> state;  // cable path only
  double objective = 0.0;
  std::uint64_t iterations = 0;
  double max_violation = 0.0;
  std::array<double, 4> kkt{};  // stationarity, primal, dual, complementarity
};

}  // namespace brq_analysis::reglage
