// Node envelopes: displacement or reaction states of the sources at every node.
#include "brq_analysis/results/static_results.hpp"
#include "brq_analysis/envelope/typed_envelope.hpp"
#include "brq_model/words.hpp"
#include "envelope/envelope_overflow.hpp"
#include "envelope/envelope_parallel.hpp"
#include "envelope/envelope_point.hpp"
#include "envelope/envelope_sources.hpp"

#include <algorithm>
#include <optional>
#include <utility>

namespace brq_analysis {
namespace {

// Points into the u_full or reactions vector of a resolved case.
struct NodeSource {
  const std::vector<double>* values;  // u_full or reactions of the source
  double cfmin, cfmax;
};

// Entries beyond the vector's end read 0 (an empty combination holds no entry).
detail::Vec6 node_state(const std::vector<double>& values, std::size_t position) {
  detail::Vec6 v{};
  for (std::size_t k = 0; k < 6; ++k) {
    const std::size_t i = 6 * position + k;
    v[k] = i < values.size() ? values[i] : 0.0;
  }
  return v;
}

}  // namespace

std::optional<NodeEnvelopeResult> eval_node_envelope(const StaticResults& results, const EnvelopeSpec& spec) {
  using Family = Privileged::Family;
  const Family family = spec.privileged.family;
  // Only displacement or reaction envelopes, on one of six components, are evaluated here.
  if (family != Family::Depla && family != Family::Reaction) return std::nullopt;
  if (spec.privileged.index > 5) return std::nullopt;

  const resultdb::ResultDb db = resultdb::ResultDb::from_static(results);
  // With no combinations, only what the database built from results holds can resolve.
  const std::vector<CombinationSpec> no_combinations;
  resultdb::detail::Resolver resolver(db, no_combinations);
  auto resolved = detail::resolve_admissible(spec, resolver);
  if (!resolved) return std::nullopt;

  NodeEnvelopeResult out;
  out.privileged = spec.privileged;
  out.id = spec.id;
  if (results.node_positions.empty()) return out;

  // The node map is copied and sorted by position, so the entries come out in position order
  // rather than map order.
  std::vector<std::pair<std::int64_t, std::size_t>> nodes(results.node_positions.begin(),
                                                          results.node_positions.end());
  std::sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) { return a.second < b.second; });

  // A node envelope has no nested envelope to read, and every point needs a source.
  std::vector<NodeSource> sources;
  sources.reserve(spec.terms.size());
  for (std::size_t t = 0; t < spec.terms.size(); ++t) {
    // An env term leaves an empty slot, and a node envelope refuses it.
    if (!(*resolved)[t]) return std::nullopt;
    const CaseResult& c = (*resolved)[t]->get();
    sources.push_back({family == Family::Depla ? &c.u_full : &c.reactions, spec.terms[t].cfmin, spec.terms[t].cfmax});
  }
  if (sources.empty()) return std::nullopt;

  const std::size_t p = spec.privileged.index;
  const CoefficientScale scale = detail::coefficient_scale(spec);
  const bool comb = spec.kind == EnvelopeKind::Comb;
  // One point per node. Each point reads one state per source.
  out.entries = detail::evaluate_points<NodeEnvelopeEntry>(nodes.size(), sources.size(), [&](std::size_t i) {
    const std::int64_t node = nodes[i].first;
    const std::size_t position = nodes[i].second;
    detail::PointExtremes x;
    if (comb) {
      x = detail::corner_sums(p, scale, sources.size(), [&](std::size_t t) {
        return detail::CornerTerm{node_state(*sources[t].values, position), sources[t].cfmin, sources[t].cfmax};
      });
    } else {
      detail::CandidateScan scan(p);
      for (std::size_t t = 0; t < sources.size(); ++t)
        scan.offer(node_state(*sources[t].values, position), sources[t].cfmin, t);
      // The env path fills the same PointExtremes as the comb path, so the refusal below serves
      // both.
      x = {scan.min(), scan.max(), scan.overflow()};
    }
    // The empty bar_end makes the refusal name the point as "node {id}".
    if (x.overflow) detail::refuse_point_overflow(*x.overflow, brq_model::kDofWords, p, {{}, node});
    return NodeEnvelopeEntry{x.min, x.max, node};
  });
  return out;
}

}  // namespace brq_analysis
