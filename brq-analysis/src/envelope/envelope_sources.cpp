// Admissibility of an envelope definition: every non-env source resolves, and a non-superposable
// one (an envelope's result, a nonlinear state) enters only an env definition at its own scale.
#include "envelope/envelope_sources.hpp"

namespace brq_analysis {
namespace detail {

std::optional<ResolvedTerms> resolve_admissible(const EnvelopeSpec& spec, resultdb::detail::Resolver& resolver) {
  ResolvedTerms out;
  out.reserve(spec.terms.size());
  for (const EnvelopeSpec::Term& t : spec.terms) {
    if (t.source.kind == ResultKind::Env) {
      out.emplace_back();
      continue;
    }
    auto r = resolver.resolve(t.source.kind, t.source.id, 0);
    if (!r) return std::nullopt;
    if (r->get().non_superposable) {
      // cfmax is not looked at: an env definition uses cfmin only.
      if (spec.kind == EnvelopeKind::Comb || t.cfmin != 1.0) return std::nullopt;
    }
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace detail

bool envelope_sources_admissible(const EnvelopeSpec& spec, const resultdb::ResultDb& db,
                                 const std::vector<CombinationSpec>& combinations) {
  resultdb::detail::Resolver resolver(db, combinations);
  return detail::resolve_admissible(spec, resolver).has_value();
}

}  // namespace brq_analysis
