// Bench state, force-change loads and relaxation of live tendons.
#include "live_tendon_loads.hpp"

#include "brq_model/concrete.hpp"

namespace brq_analysis::phasing {

// True only when a pretension record is present and its state is OnBench; losses with no
// pretension record are never on the bench.
bool on_bench(const TendonLosses& losses) {
  return losses.pretension && losses.pretension->state == brq_model::prestress::BenchState::OnBench;
}

void append_force_change(const PhasingCtx& ctx, const LiveTendon& tendon, double force, double length,
                         std::vector<brq_model::Load>& out) {
  if (on_bench(tendon.losses)) return;
  // The tendon is copied and only the copy's force is set, so the caller's live tendon keeps its
  // force while the full load set is built for the change alone.
  Tendon change = tendon;
  change.force = force;
  for (auto& load : tendon_full_load_set(ctx, change, tendon.losses.pretension, length)) out.push_back(std::move(load));
}

double relaxation_after(const TendonLosses& losses, double hours) {
  if (!losses.relaxation) return 0.0;
  // The hours go to the law unchanged; the class, σpi and fpk all come from the tendon's losses
  // record.
  return brq_model::creep::ec2_relaxation_loss(*losses.relaxation, losses.sigma_pi, losses.fpk, hours);
}

}  // namespace brq_analysis::phasing
