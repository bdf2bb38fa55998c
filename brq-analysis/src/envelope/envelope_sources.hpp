// Resolution of an envelope definition's terms before any point is evaluated.
#pragma once

#include "brq_analysis/envelope/typed_envelope.hpp"
#include "results/resultdb_resolver.hpp"

#include <optional>
#include <vector>

namespace brq_analysis::detail {

// One slot per term, in term order: the resolved case, or empty for an env term. Absent when the
// definition is not admissible (see envelope_sources_admissible).
using ResolvedTerms = std::vector<std::optional<resultdb::ResolvedCase>>;
std::optional<ResolvedTerms> resolve_admissible(const EnvelopeSpec& spec, resultdb::detail::Resolver& resolver);

}  // namespace brq_analysis::detail
