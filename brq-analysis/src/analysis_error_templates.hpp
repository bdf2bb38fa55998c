// Message templates of the analysis error, one per variant in variant order.
#pragma once

#include <array>
#include <string_view>

namespace brq_analysis::detail {

// Placeholders are "{}"; fingerprints and the exponent-form numbers are formatted before insertion.
inline constexpr std::array<std::string_view, 35> kAnalysisErrorTemplates = {
    "model error: {}",
    "assembly error: {}",
    "solve error: {}",
    "{} did not converge within {} iterations",
    "phasage timeline date {} goes backward from the current clock {} (creep/shrinkage dates must be non-decreasing)",
    "phasage Date({}) with a live prestress tendon on DEACTIVATED bar {}: deferred losses cannot accrue on an inactive bar (deactivating a tensioned tendon's bar across Date events is rejected)",
    "phasage increment load targets bar {}, which is not active at this point of the timeline (a load on an inactive bar would take no effect; activate the bar before loading it)",
    "phasage hinge event on bar {} ({} end) rejected: {}",
    "model carries cable elements, which {} cannot represent (an exact catenary is a geometric nonlinearity; cables are consumed only by solve_cable_static, E2). Lifted by: {}",
    "phasing snapshot / tangent belongs to a model with structural fingerprint {}, but the presented model fingerprints to {} — resuming or linearizing against a different structure is rejected",
    "phasing snapshot was saved under a concrete law with fingerprint {}, but the presented law fingerprints to {} — resuming under a different time-dependent law is rejected",
    "phasing snapshot field {} has length {} but the model layout requires {} — the snapshot does not fit this model",
    "saved tangent refused (docs/21 s.5.4 reject charter): {}",
    "phasage jack/support event targets support node {}, which is not an active support at this point of the timeline (never activated, deactivated, or absent from the support pool) — activate the support before jacking or replacing it",
    "phasage jack on support node {} SPATIALE component {}: the support does not rigidly block that DOF (a jack imposes a displacement, which only a rigid Dirichlet DOF can carry)",
    "phasage jack FOIS on support node {} component {}: the current accumulated displacement is exactly zero, so scaling it is meaningless — use ABSOLU or RELATIF to impose a value",
    "weighted phasing state: weight {} = {} is not finite — a NaN/Inf weight would poison every component of the combined state",
    "the S(G)/S(Po)/S(DeltaP) origin ledgers were invalidated by: {} — a weighted (ETAT PONDERE-class) state after this event would mis-attribute the released mixed-origin forces, so the request is rejected (docs/21 section 8 rule 2)",
    "phasage variant tree has no branches: run_variants requires at least one suffix timeline (an empty branch list is a caller bug, not a degenerate request)",
    "{}",
    "phasage ActivatePlaced rejected: {}",
    "SAUVER on a phasage run with the hereditary '{}' creep kernel: the stress histories are not part of the snapshot schema, so the snapshot would silently resume wrong — snapshot/resume is supported on one_shot runs only (E3)",
    "phasage ModifySection on bar {} rejected: {}",
    "phasage cable event rejected: {}",
    "phasage Grout event rejected: {}",
    "phasage coupled increment: cable element {}: {}",
    "phasage coupled cable+frame increment: no convergence after {} iterations (residual {} > tol {}); check for a slack-degenerate (e.g. weightless compressed) cable or split the event into smaller increments",
    "phasage analysis-regime guard (E5): {}",
    "phasage SecondOrder stage increment [{}]: {}",
    "phasage Corotational stage increment [{}]: {}",
    "tendon on bar {} has an invalid pretension bond profile: {}",
    "phasage ReleaseBench event rejected: {}",
    "phasage Detension event rejected: {}",
    "phasage PrestressLossRatio event rejected: {}",
    "{}",
};

}  // namespace brq_analysis::detail
