// Effort envelopes: tension-positive end forces of the sources at both ends of every bar, with
// envelopes nested as sources of env definitions.
#include "brq_analysis/results/static_results.hpp"
#include "brq_analysis/envelope/typed_envelope.hpp"
#include "brq_analysis/results/combination_overflow.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/words.hpp"
#include "envelope/envelope_overflow.hpp"
#include "envelope/envelope_parallel.hpp"
#include "envelope/envelope_point.hpp"
#include "envelope/envelope_sources.hpp"

#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace brq_analysis {
namespace {

using EffortPtr = std::shared_ptr<const EffortEnvelopeResult>;

// One top-level evaluation: the combinations resolved once per (definition, depth), and each
// nested envelope evaluated once per (definition, depth), so definitions that share nested
// envelopes cost one evaluation each instead of one per path.
struct Context {
  // Results of the top-level evaluation. The first case's bar records fix the bars and their
  // count.
  const StaticResults& results;
  const std::vector<EnvelopeSpec>& envelopes;
  resultdb::detail::Resolver resolver;
  // Maps an envelope id to the index of its first definition. try_emplace keeps the earliest index
  // when ids repeat.
  std::unordered_map<std::int64_t, std::size_t> first_with_id;
  // Keyed by (definition index, depth). A null value records an evaluation that gave no result, so
  // it is not attempted again at that depth.
  std::map<std::pair<std::size_t, unsigned>, EffortPtr> done;  // null: absent
};

// Exactly one of the two pointers is set. cfmax is read only for a case source of a comb
// definition.
struct EffortSource {
  const CaseResult* case_result = nullptr;      // either a case
  const EffortEnvelopeResult* nested = nullptr;  // or a nested envelope
  double cfmin = 1.0, cfmax = 1.0;
};

// Internal forces at end 0 (origin) or 1 (extremity), N tension-positive.
detail::Vec6 end_state(const BarRecords& bars, std::size_t i, std::size_t end) {
  return end_forces_of(bars.f_local(i), end == 0 ? BarEnd::Origin : BarEnd::Extremity);
}

// Takes one end's six values out of a 12-value record: end 0 reads indices 0 to 5, and end 1 reads
// 6 to 11.
detail::Vec6 half(const std::array<double, 12>& v, std::size_t end) {
  detail::Vec6 out;
  for (std::size_t k = 0; k < 6; ++k) out[k] = v[6 * end + k];
  return out;
}

// The inverse of half: writes six values into the slots of the given end.
void put_half(std::array<double, 12>& v, std::size_t end, const detail::Vec6& values) {
  for (std::size_t k = 0; k < 6; ++k) v[6 * end + k] = values[k];
}

std::optional<EffortEnvelopeResult> evaluate(const EnvelopeSpec& spec, Context& ctx, unsigned depth);

// An unknown id returns null without being cached. Any other result, null included, is cached
// under its key before returning.
EffortPtr nested_envelope(std::int64_t id, Context& ctx, unsigned depth) {
  const auto it = ctx.first_with_id.find(id);
  if (it == ctx.first_with_id.end()) return nullptr;
  const auto key = std::make_pair(it->second, depth);
  if (const auto done = ctx.done.find(key); done != ctx.done.end()) return done->second;
  EffortPtr out;
  try {
    if (auto r = evaluate(ctx.envelopes[it->second], ctx, depth))
      out = std::make_shared<const EffortEnvelopeResult>(std::move(*r));
  } catch (const CombinationOverflow& e) {
    // Each level that an overflow passes through prefixes its own id, so a doubly nested failure
    // reads "envelope 3: envelope 5: …".
    throw CombinationOverflow(brq_model::fmt("envelope {}: {}", id, e.what()));
  }
  ctx.done.emplace(key, out);
  return out;
}

std::optional<EffortEnvelopeResult> evaluate(const EnvelopeSpec& spec, Context& ctx, unsigned depth) {
  // Nesting deeper than kEnvelopeDepthCap gives no result, which bounds recursion through
  // definitions that refer to each other.
  if (depth > kEnvelopeDepthCap) return std::nullopt;
  // Only effort envelopes on one of the six components (index 0 to 5) are evaluated here.
  if (spec.privileged.family != Privileged::Family::Effort || spec.privileged.index > 5) return std::nullopt;
  auto resolved = detail::resolve_admissible(spec, ctx.resolver);
  if (!resolved) return std::nullopt;

  EffortEnvelopeResult out;
  out.id = spec.id;
  out.privileged = spec.privileged;
  const StaticResults& results = ctx.results;
  // No cases, or no bar records in the first case, gives an empty result carrying the id, not an
  // absent one.
  if (results.cases.empty() || results.cases.front().bar_forces.empty()) return out;
  const BarRecords& bars = results.cases.front().bar_forces;
  const std::size_t n = bars.size();
  const bool comb = spec.kind == EnvelopeKind::Comb;

  // Nested results stay alive in the context until the evaluation returns.
  std::vector<EffortSource> sources;
  sources.reserve(spec.terms.size());
  std::size_t candidates = 0;
  for (std::size_t t = 0; t < spec.terms.size(); ++t) {
    const EnvelopeSpec::Term& term = spec.terms[t];
    EffortSource s;
    s.cfmin = term.cfmin;
    s.cfmax = term.cfmax;
    if (term.source.kind == ResultKind::Env) {
      if (comb) return std::nullopt;  // an envelope's extremes cannot be factored and summed
      // Nested envelopes are evaluated one level deeper and share the same cache.
      EffortPtr nested = nested_envelope(term.source.id, ctx, depth + 1);
      if (!nested) return std::nullopt;
      // Nested entries are read by position: every bar needs one.
      if (nested->entries.size() < n) return std::nullopt;
      s.nested = nested.get();
      // A nested envelope offers two candidates per end (its min and max), and a case offers one.
      // For example, two cases and one env term give 4 candidates; twice that is passed as the
      // reads of a bar, one set per end.
      candidates += 2;
    } else {
      s.case_result = &(*resolved)[t]->get();
      // Bar records are read by position: every bar needs one.
      if (s.case_result->bar_forces.size() < n) return std::nullopt;
      candidates += 1;
    }
    sources.push_back(s);
  }
  // Only a definition with no terms reaches zero candidates.
  if (candidates == 0) return std::nullopt;

  const std::size_t p = spec.privileged.index;
  const CoefficientScale scale = detail::coefficient_scale(spec);
  out.entries = detail::evaluate_points<EffortEnvelopeEntry>(n, 2 * candidates, [&](std::size_t i) {
    EffortEnvelopeEntry e;
    e.bar = bars.bar_id(i);
    for (std::size_t end = 0; end < 2; ++end) {
      std::optional<detail::PointOverflow> overflow;
      if (comb) {
        // Under comb every source is a case, since env terms were refused above, so case_result is
        // always set here.
        const detail::PointExtremes sum = detail::corner_sums(p, scale, sources.size(), [&](std::size_t t) {
          const EffortSource& s = sources[t];
          return detail::CornerTerm{end_state(s.case_result->bar_forces, i, end), s.cfmin, s.cfmax};
        });
        put_half(e.min, end, sum.min);
        put_half(e.max, end, sum.max);
        overflow = sum.overflow;
      } else {
        detail::CandidateScan scan(p);
        for (std::size_t t = 0; t < sources.size(); ++t) {
          const EffortSource& s = sources[t];
          if (s.case_result) {
            scan.offer(end_state(s.case_result->bar_forces, i, end), s.cfmin, t);
          } else {
            const EffortEnvelopeEntry& inner = s.nested->entries[i];
            // Both sides of the nested entry are offered, scaled by this term's cfmin, under the
            // same term index t.
            scan.offer(half(inner.min, end), s.cfmin, t);
            scan.offer(half(inner.max, end), s.cfmin, t);
          }
        }
        put_half(e.min, end, scan.min());
        put_half(e.max, end, scan.max());
        overflow = scan.overflow();
      }
      // Throws CombinationOverflow, naming the end and the bar id, so no entry is returned with an
      // overflowed value.
      if (overflow) {
        detail::refuse_point_overflow(*overflow, brq_model::kComponentLabels, p,
                                      {end == 0 ? "origin" : "extremity", e.bar});
      }
    }
    return e;
  });
  return out;
}

}  // namespace

std::optional<EffortEnvelopeResult> eval_effort_envelope_depth(const StaticResults& results, const EnvelopeSpec& spec,
                                                               const resultdb::ResultDb& db,
                                                               const std::vector<CombinationSpec>& combinations,
                                                               const std::vector<EnvelopeSpec>& envelopes,
                                                               unsigned depth) {
  // The context lives only for this call, so cached nested results are not kept between calls.
  Context ctx{results, envelopes, resultdb::detail::Resolver(db, combinations), {}, {}};
  for (std::size_t i = 0; i < envelopes.size(); ++i) ctx.first_with_id.try_emplace(envelopes[i].id, i);
  return evaluate(spec, ctx, depth);
}

// With no combinations and no envelope list, any env term finds no id, and the whole definition
// then gives no result.
std::optional<EffortEnvelopeResult> eval_effort_envelope(const StaticResults& results, const EnvelopeSpec& spec) {
  const resultdb::ResultDb db = resultdb::ResultDb::from_static(results);
  return eval_effort_envelope_depth(results, spec, db, {}, {}, 0);
}

}  // namespace brq_analysis
