// Whether a bar record read from a snapshot reads along its bar: its internal forces and its
// displacements between the ends, taken from finite values, may still pass the largest double.
#pragma once

#include <optional>
#include <string_view>

#include "brq_analysis/phasing/phasing_snapshot.hpp"
#include "brq_analysis/results/bar_forces.hpp"

namespace brq_io {

// The snapshot member of `bar` whose values take a read along the bar past the largest double (or,
// where the reads are tried, within a factor 16 of it, which a read between them may pass); none
// when every read fits. Unloaded, the record reads past it through a rigidity ("eiy", "eiz",
// "gasy", "gasz", "ea", "gj": the first without which it does not) or else its "length"; loaded,
// through the first of "f_local", "d_local", "span_load", "local_loads", "imposed" that does on its
// own, else the one of those whose own reads are the largest (reads that fit summing past it).
std::optional<std::string_view> field_read_past_largest(const brq_analysis::BarForces& bar);

// Every bar record of one case state reads along its bar; the first that does not is refused,
// IoError::Model "snapshot: bar {} in {}: field `{}` drives reads along the bar past the largest
// finite number" (the bar, `name`, the member).
void require_case_reads(const brq_analysis::CaseResult& state, std::string_view name);

// require_case_reads on each of the state's cases in turn (acc, each etat, the three ledgers,
// named "acc", "etats[2]", "ledger_po"). The reader's test, and the writer's, so that what is
// written reads.
void require_reads_along_bars(const brq_analysis::phasing::PhasingSnapshot& snapshot);

}  // namespace brq_io
