// The reads along one bar record, tried at fixed abscissae, and the member to blame when one of
// them passes the largest double. A document holds only finite numbers, but a hand-edited strain
// or load near the largest double gives integrals along the bar (a strain times the length, a
// curvature times its square) that do not fit: such a record would read NaN wherever it is read.
//
// Between two of the record's own load positions every read is a polynomial in ξ of degree 7 at
// most (a cubic density integrated four times). A polynomial of degree 8 or less stays within 11
// times its largest value at nine equally spaced points (their Lebesgue constant), so the reads
// are tried at nine points of every piece and must stay below a sixteenth of the largest double
// there: then they fit all along the bar. A record that reads closer to it is refused with those
// that pass it.
#include "snapshot_bar_reads.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <variant>
#include <vector>

#include "brq_io/io_error.hpp"
#include "brq_model/interrupt.hpp"
#include "brq_model/number_text.hpp"
#include "snapshot_case_states.hpp"

namespace brq_io {
namespace {

using brq_analysis::BarForces;

// Points per piece less one, and the largest read they may show: 16 times it, beyond the growth
// between them, still fits.
constexpr int kSamples = 8;
constexpr double kLargestProbed = std::numeric_limits<double>::max() / 16.0;

// Where the reads change their formula: the ends and the positions of the record's own local loads
// and imposed deformations inside the bar, ascending; and whether a point load or a dislocation
// clamped to an end makes the reads step there.
struct Pieces {
  std::vector<double> edges{0.0, 1.0};
  bool step_at_origin = false;
  bool step_at_extremity = false;
};

Pieces pieces_of(const BarForces& bar) {
  Pieces out;
  const auto add = [&](double x) {
    if (x > 0.0 && x < 1.0) out.edges.push_back(x);
  };
  const auto add_step = [&](double at) {
    add(at);
    out.step_at_origin = out.step_at_origin || !(at > 0.0);
    out.step_at_extremity = out.step_at_extremity || !(at < 1.0);
  };
  const auto add_range = [&](const auto& entry) {
    if constexpr (requires { entry.at; }) {
      add_step(entry.at);
    } else {
      add(entry.x1);
      add(entry.x2);
    }
  };
  for (const brq_analysis::BarLocalLoad& load : bar.local_loads) std::visit(add_range, load);
  for (const brq_analysis::BarImposed& imposed : bar.imposed) std::visit(add_range, imposed);
  std::sort(out.edges.begin(), out.edges.end());
  out.edges.erase(std::unique(out.edges.begin(), out.edges.end()), out.edges.end());
  return out;
}

// Nine points of every piece: its start approached from inside (a read at a step gives the side
// towards the origin), seven between, its end; and the far side of a step at either end.
template <typename Visit>
void for_each_probe(const BarForces& bar, Visit&& visit) {
  const auto piece = [&](double from, double to, bool first) {
    visit(first ? from : std::nextafter(from, to));
    for (int k = 1; k < kSamples; ++k) visit(from + (to - from) * k / kSamples);
    visit(to);
  };
  if (bar.local_loads.empty() && bar.imposed.empty()) return piece(0.0, 1.0, true);
  const Pieces pieces = pieces_of(bar);
  for (std::size_t p = 0; p + 1 < pieces.edges.size(); ++p) piece(pieces.edges[p], pieces.edges[p + 1], p == 0);
  if (pieces.step_at_origin) visit(std::nextafter(0.0, 1.0));
  if (pieces.step_at_extremity) visit(std::nextafter(1.0, 0.0));
}

// The largest magnitude of the internal forces and displacements at the probes; infinite when one
// of them is not finite.
double largest_read(const BarForces& bar) {
  constexpr double kInfinite = std::numeric_limits<double>::infinity();
  double largest = 0.0;
  const auto take = [&](const std::array<double, 6>& values) {
    for (const double v : values) largest = std::isfinite(v) ? std::max(largest, std::fabs(v)) : kInfinite;
  };
  for_each_probe(bar, [&](double xi) {
    take(bar.forces_at(xi));
    take(bar.local_disp_at(xi));
  });
  return largest;
}

bool fits(double largest_read) { return largest_read <= kLargestProbed; }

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
    if (fits(largest_read(without))) return member.name;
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
  if (fits(largest_read(bar))) return std::nullopt;
  // The record unloaded: its length and rigidities alone.
  BarForces bare = bar;
  bare.f_local = {};
  bare.d_local = {};
  bare.span_load = {};
  bare.local_loads.clear();
  bare.imposed.clear();
  if (!fits(largest_read(bare))) return unloaded_member(bare);
  std::string_view largest_member;
  double largest = -1.0;
  for (const LoadMember& member : kLoadMembers) {
    BarForces alone = bare;
    member.copy(bar, alone);
    const double read = largest_read(alone);
    if (!fits(read)) return member.name;
    if (read > largest) {
      largest = read;
      largest_member = member.name;
    }
  }
  return largest_member;
}

void require_case_reads(const brq_analysis::CaseResult& state, std::string_view name) {
  brq_model::InterruptPoll poll(256);  // a few microseconds a bar, over every state of a large model
  for (std::size_t i = 0; i < state.bar_forces.size(); ++i) {
    poll.tick();
    // The record as a document holds it: a state read back holds it whole; a state to write may
    // be compact, and on a varying bar carries the section along it, which the document leaves
    // to the model (the reader tries the record's own rigidities there).
    BarForces assembled;
    const BarForces* bar = state.bar_forces.stored(i);
    if (bar == nullptr || bar->varying) {
      assembled = state.bar_forces[i];
      assembled.varying = {};
      bar = &assembled;
    }
    if (const auto member = field_read_past_largest(*bar)) {
      throw IoError::model(brq_model::fmt(
          "snapshot: bar {} in {}: field `{}` drives reads along the bar past the largest finite number", bar->bar,
          name, *member));
    }
  }
}

void require_reads_along_bars(const brq_analysis::phasing::PhasingSnapshot& snapshot) {
  for (std::size_t k = 0; k < case_state_count(snapshot); ++k)
    require_case_reads(case_state(snapshot, k), case_state_name(snapshot, k));
}

}  // namespace brq_io
