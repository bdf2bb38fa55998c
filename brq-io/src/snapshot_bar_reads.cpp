// The reads along one bar record, tried at fixed abscissae, and the member to blame when one of
// them passes the largest double. A document holds only finite numbers, but a hand-edited strain
// or load near the largest double gives integrals along the bar (a strain times the length, a
// curvature times its square) that do not fit: such a record would read NaN wherever it is read.
#include "snapshot_bar_reads.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace brq_io {
namespace {

using brq_analysis::BarForces;

// The bar in eighths, both ends included: the ends and the interior where the integrals between
// the ends peak.
constexpr int kSamples = 8;

// The largest magnitude of the internal forces and displacements at the sampled abscissae;
// infinite when one of them is not finite.
double largest_read(const BarForces& bar) {
  constexpr double kInfinite = std::numeric_limits<double>::infinity();
  double largest = 0.0;
  const auto take = [&](const std::array<double, 6>& values) {
    for (const double v : values) largest = std::isfinite(v) ? std::max(largest, std::fabs(v)) : kInfinite;
  };
  for (int k = 0; k <= kSamples; ++k) {
    const double xi = static_cast<double>(k) / kSamples;
    take(bar.forces_at(xi));
    take(bar.local_disp_at(xi));
  }
  return largest;
}

// The rigidities a read divides by, each of which the reads pass over when it is zero (or, for
// E·A and G·J, absent).
struct RigidityMember {
  std::string_view name;
  void (*drop)(BarForces& bar);
};

constexpr std::array<RigidityMember, 6> kRigidityMembers{{
    {"eiy", [](BarForces& bar) { bar.eiy = 0.0; }},
    {"eiz", [](BarForces& bar) { bar.eiz = 0.0; }},
    {"gasy", [](BarForces& bar) { bar.gasy = 0.0; }},
    {"gasz", [](BarForces& bar) { bar.gasz = 0.0; }},
    {"ea", [](BarForces& bar) { bar.ea.reset(); }},
    {"gj", [](BarForces& bar) { bar.gj.reset(); }},
}};

// The member of an unloaded record whose reads do not fit: a rigidity without which they do (a
// subnormal one divides zero end forces into NaN), else the length.
std::string_view unloaded_member(const BarForces& bare) {
  for (const RigidityMember& member : kRigidityMembers) {
    BarForces without = bare;
    member.drop(without);
    if (std::isfinite(largest_read(without))) return member.name;
  }
  return "length";
}

// The members that load a record; its reads are linear in them.
struct LoadMember {
  std::string_view name;
  void (*copy)(const BarForces& from, BarForces& into);
};

constexpr std::array<LoadMember, 5> kLoadMembers{{
    {"f_local", [](const BarForces& from, BarForces& into) { into.f_local = from.f_local; }},
    {"d_local", [](const BarForces& from, BarForces& into) { into.d_local = from.d_local; }},
    {"span_load", [](const BarForces& from, BarForces& into) { into.span_load = from.span_load; }},
    {"local_loads", [](const BarForces& from, BarForces& into) { into.local_loads = from.local_loads; }},
    {"imposed", [](const BarForces& from, BarForces& into) { into.imposed = from.imposed; }},
}};

}  // namespace

std::optional<std::string_view> field_read_past_largest(const BarForces& bar) {
  if (std::isfinite(largest_read(bar))) return std::nullopt;
  // The record unloaded: its length and rigidities alone.
  BarForces bare = bar;
  bare.f_local = {};
  bare.d_local = {};
  bare.span_load = {};
  bare.local_loads.clear();
  bare.imposed.clear();
  if (!std::isfinite(largest_read(bare))) return unloaded_member(bare);
  std::string_view largest_member;
  double largest = -1.0;
  for (const LoadMember& member : kLoadMembers) {
    BarForces alone = bare;
    member.copy(bar, alone);
    const double read = largest_read(alone);
    if (!std::isfinite(read)) return member.name;
    if (read > largest) {
      largest = read;
      largest_member = member.name;
    }
  }
  return largest_member;
}

}  // namespace brq_io
