// Typed envelopes (ENV, ENV COMB): over a list of sources, the states in which one privileged
// component is smallest and largest at every node or bar end, with the values of the other five
// components in those states (concomitant values). Every refusal is an absent result.
#pragma once

#include "brq_analysis/results/result_ref.hpp"
#include "brq_analysis/results/resultdb.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brq_analysis {

struct StaticResults;

// env: each source once, scaled by cfmin. comb: each source factored over [cfmin, cfmax].
enum class EnvelopeKind : std::uint8_t { Env = 0, Comb = 1 };

// The component whose extremes are sought. Effort: N, Ty, Tz, Mx, My, Mz; depla and reaction:
// dx .. rz.
struct Privileged {
  enum class Family : std::uint8_t { Effort = 0, Depla = 1, Reaction = 2, Absent = 3 };
  Family family = Family::Absent;
  std::uint8_t index = 0;  // 0..5; not used when absent
  friend bool operator==(const Privileged&, const Privileged&) = default;
};

struct EnvelopeSpec {
  struct Term {
    ResultRef source;
    double cfmin = 1.0;
    double cfmax = 1.0;
    friend bool operator==(const Term&, const Term&) = default;
  };
  std::int64_t id = 0;  // how another envelope names this one
  EnvelopeKind kind = EnvelopeKind::Env;
  std::vector<Term> terms;
  Privileged privileged;
  std::optional<std::string> name;  // not used by the evaluation
  friend bool operator==(const EnvelopeSpec&, const EnvelopeSpec&) = default;
};

struct NodeEnvelopeEntry {
  std::array<double, 6> min{};  // the state of the smallest privileged value, dx .. rz
  std::array<double, 6> max{};  // the state of the largest
  std::int64_t node = 0;
  friend bool operator==(const NodeEnvelopeEntry&, const NodeEnvelopeEntry&) = default;
};

struct NodeEnvelopeResult {
  std::vector<NodeEnvelopeEntry> entries;  // node position order
  Privileged privileged;
  std::int64_t id = 0;
};

// Tension-positive N .. Mz: origin 0..5, extremity 6..11, each end enveloped on its own.
struct EffortEnvelopeEntry {
  std::array<double, 12> min{};
  std::array<double, 12> max{};
  std::int64_t bar = 0;
  friend bool operator==(const EffortEnvelopeEntry&, const EffortEnvelopeEntry&) = default;
};

struct EffortEnvelopeResult {
  std::vector<EffortEnvelopeEntry> entries;  // bar order of the first case
  std::int64_t id = 0;
  Privileged privileged;
};

// Resolves every term except env ones with depth 0. False for an unresolvable term, a
// non-superposable source in a comb definition, or one in an env definition with cfmin != 1.
bool envelope_sources_admissible(const EnvelopeSpec& spec, const resultdb::ResultDb& db,
                                 const std::vector<CombinationSpec>& combinations);

// Sources are the cases of `results` by load-case id. A depla or reaction privileged component is
// required; env terms are refused.
std::optional<NodeEnvelopeResult> eval_node_envelope(const StaticResults& results, const EnvelopeSpec& spec);

// An effort privileged component is required; over the cases of `results` by load-case id, with
// no combination or envelope definitions.
std::optional<EffortEnvelopeResult> eval_effort_envelope(const StaticResults& results, const EnvelopeSpec& spec);

// The general form: env terms name entries of `envelopes` (first with that id), evaluated
// recursively with depth + 1 and at most kEnvelopeDepthCap deep; only env definitions take them.
inline constexpr unsigned kEnvelopeDepthCap = 64;
std::optional<EffortEnvelopeResult> eval_effort_envelope_depth(const StaticResults& results, const EnvelopeSpec& spec,
                                                               const resultdb::ResultDb& db,
                                                               const std::vector<CombinationSpec>& combinations,
                                                               const std::vector<EnvelopeSpec>& envelopes,
                                                               unsigned depth);

}  // namespace brq_analysis
