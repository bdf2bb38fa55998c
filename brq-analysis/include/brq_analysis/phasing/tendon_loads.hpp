// Prestress as loads on the concrete: the equivalent loads of a parabolic tendon (post-tensioned
// or a pretensioned strand with its bond ramps), the concrete stress at the tendon level, the
// instantaneous elastic shortening of the live tendons, and the spring-back of removed supports.
#pragma once

#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/phasing/increment_context.hpp"
#include "brq_analysis/phasing/regime.hpp"
#include "brq_model/concrete.hpp"
#include "brq_model/prestress/pretension_bond.hpp"

namespace brq_analysis::phasing {

// A parabolic tendon on one bar; eccentricities along the bar's local y.
struct Tendon {
  Id bar = 0;
  double e_start = 0.0;
  double e_mid = 0.0;
  double e_end = 0.0;
  double force = 0.0;

  double sag() const;  // e_mid - (e_start + e_end) / 2
  // The load-balancing uniform load along local +y, -8·P·sag/L²; 0 when length <= 0.
  double balancing_udl(double length) const;
  friend bool operator==(const Tendon&, const Tendon&) = default;
};

// The loss inputs of a tendon as its prestress event carries them (every field defaults to its
// no-loss value); the bench state of a strand is its bond profile's `state`.
struct TendonLosses {
  double p0 = 0.0;     // jacking force; <= 0: the tendon's own force
  double mu = 0.0;     // curvature friction, per radian
  double alpha = 0.0;  // cumulative angular deviation, rad
  double k = 0.0;      // wobble, per unit length
  double s = 0.0;      // length over which deviation and wobble act
  double delta = 0.0;  // anchorage draw-in
  double ep = 0.0;     // steel modulus
  double ap = 0.0;     // steel area; > 0 makes the tendon loss-bearing
  std::optional<brq_model::creep::RelaxationClass> relaxation;
  double sigma_pi = 0.0;
  double fpk = 0.0;
  bool bonded = true;
  std::optional<brq_model::prestress::PretensionBond> pretension;  // absent: post-tensioned
  friend bool operator==(const TendonLosses&, const TendonLosses&) = default;
};

// A tensioned tendon still tracked for losses.
struct LiveTendon : Tendon {
  TendonLosses losses;
  double t0 = 0.0;                  // date of tensioning, days
  double manual_loss_credit = 0.0;
  friend bool operator==(const LiveTendon&, const LiveTendon&) = default;
};

// The refusal of a tendon whose finite data give a force or a load past the largest double:
// "overflow: phasage tendon on bar <id>: <what>", as the assembly names its own overflows.
AnalysisError tendon_overflow(Id bar, std::string_view what);

// The two anchor loads (origin, extremity) of the tendon's force along its end tangents; empty
// when the bar is not a model bar.
std::vector<brq_model::Load> tendon_anchor_loads(const PhasingCtx& ctx, const Tendon& tendon);

// Every load the tendon exerts on its bar of length `length`: deviation and anchors, or with a
// bond profile still ramping, the bonded set with the bond shear flow. Throws AnalysisError, the
// tendon overflow where the force (or the change of force it carries) or a load is not finite.
std::vector<brq_model::Load> tendon_full_load_set(const PhasingCtx& ctx, const Tendon& tendon,
                                                  const std::optional<brq_model::prestress::PretensionBond>& bond,
                                                  double length);

// (σc, εc) of the concrete at the tendon level: at mid-span for a bonded tendon, the Gauss mean
// along the profile for an unbonded one.
std::pair<double, double> tendon_level_stress_coupled(const BarForces& record, const Tendon& tendon, bool bonded,
                                                      double e, double ea, double eiz);

// The elastic shortening of the live tendons under the increment just accumulated, solved once
// and added to `acc` and `s_po` with the stamp "redistribution".
void apply_elastic_redistribution(const PhasingCtx& ctx, const ActiveView& view, CaseResult& acc,
                                  CaseResult& s_po, std::vector<LiveTendon>& live,
                                  const BarRecords& increment, AnalysisRegime regime,
                                  std::vector<RegimeStamp>& stamps);

// Removes the supports of `nodes` and returns the nodal loads that release what they carried
// and the reaction offsets 6p of the removed nodes.
std::pair<std::vector<brq_model::Load>, std::vector<std::size_t>> release_supports(
    std::span<const Id> nodes, std::set<Id>& active, const std::unordered_map<Id, std::size_t>& positions,
    std::span<const double> reactions);

}  // namespace brq_analysis::phasing
