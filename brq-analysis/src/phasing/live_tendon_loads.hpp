// Shared by the prestress and date handlers: the bench state of a tendon, the load set of a
// force change of a live tendon, and the relaxation loss of its steel.
#pragma once

#include <vector>

#include "brq_analysis/phasing/increment_context.hpp"
#include "brq_analysis/phasing/tendon_loads.hpp"

namespace brq_analysis::phasing {

// A pretensioned strand still held by its casting bench: it does not act on the concrete.
bool on_bench(const TendonLosses& losses);

// Appends the loads of a force change `force` of the live tendon on its bar of chord `length`;
// nothing for a strand on its bench (its force changes without loading the concrete).
void append_force_change(const PhasingCtx& ctx, const LiveTendon& tendon, double force, double length,
                         std::vector<brq_model::Load>& out);

// Δσpr after `hours` of the tendon's class, σpi and fpk; 0 without a class or for hours <= 0.
double relaxation_after(const TendonLosses& losses, double hours);

}  // namespace brq_analysis::phasing
