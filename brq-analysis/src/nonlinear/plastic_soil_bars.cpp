// Pseudo-plastic bar soil: the mean pressure of a bar's elastic bed on one local axis is clamped.
#include <cmath>
#include <optional>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/nonlinear/plastic_soil.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_elements/foundation.hpp"
#include "brq_model/number_text.hpp"
#include "nonlinear/initial_stress.hpp"
#include "nonlinear/soil_refusals.hpp"

namespace brq_analysis {
namespace {

// Names this driver in the zero-limit refusal and in non-convergence errors.
constexpr const char* kSubject = "distributed plastic soil";

const char* axis_name(SoilAxis axis) {
  switch (axis) {
    case SoilAxis::Fx: return "Fx";
    case SoilAxis::Fy: return "Fy";
    case SoilAxis::Fz: return "Fz";
    case SoilAxis::Mx: return "Mx";
  }
  // Reached only for a value outside the four enumerators.
  return "?";
}

double bed_modulus(const brq_model::SoilProps& soil, SoilAxis axis) {
  switch (axis) {
    case SoilAxis::Fx: return soil.kfx;
    case SoilAxis::Fy: return soil.kfy;
    case SoilAxis::Fz: return soil.kfz;
    case SoilAxis::Mx: return soil.kmx;
  }
  return 0.0;
}

const brq_model::Bar* find_bar(const brq_model::Model& model, brq_model::Id id) {
  for (const brq_model::Bar& bar : model.bars)
    if (bar.id == id) return &bar;
  return nullptr;
}

// Checks cap i alone and against earlier caps, so a duplicate pair is reported once, at the later
// index. The checks on the bar also make sure the driver later finds a bed on it.
void check_cap(const brq_model::Model& model, std::span<const BarSoilCap> caps, std::size_t i) {
  using brq_model::fmt;
  const BarSoilCap& c = caps[i];
  // The negated test also refuses NaN.
  if (!(std::isfinite(c.p_lim) && c.p_lim > 0.0))
    nonlinear::refuse_soil_input(
        fmt("bar soil cap {} (bar {}): p_lim = {} must be finite and > 0", i, c.bar, c.p_lim));
  if (!c.pos && !c.neg)
    nonlinear::refuse_soil_input(
        fmt("bar soil cap {} (bar {}): at least one of POS/NEG must admit the reaction", i, c.bar));
  if (c.axis == SoilAxis::Mx)
    nonlinear::refuse_soil_input(fmt(
        "bar soil cap {} (bar {}): torsional (Mx) distributed-soil caps are not in the v1 surface "
        "(no distributed twisting-moment load class)",
        i, c.bar));
  for (std::size_t j = 0; j < i; ++j) {
    if (caps[j].bar == c.bar && caps[j].axis == c.axis)
      nonlinear::refuse_soil_input(fmt("bar soil cap {}: duplicate cap on bar {} axis {} (no silent overwrite)",
                                       i, c.bar, axis_name(c.axis)));
  }
  const brq_model::Bar* bar = find_bar(model, c.bar);
  if (bar == nullptr)
    nonlinear::refuse_soil_input(fmt("bar soil cap {}: bar {} does not exist", i, c.bar));
  if (!bar->soil_zones.empty())
    nonlinear::refuse_soil_input(fmt(
        "bar soil cap {} (bar {}): per-zone soil is not supported with a plastic cap (the legacy "
        "solver allows one soil layer per plastic bar; discretize into bars)",
        i, c.bar));
  // A bar without soil counts as modulus 0 and is refused, so the driver's dereference of bar.soil
  // only meets bars that have a bed.
  const double modulus = bar->soil ? bed_modulus(*bar->soil, c.axis) : 0.0;
  if (!(std::isfinite(modulus) && modulus > 0.0))
    nonlinear::refuse_soil_input(fmt("bar soil cap {} (bar {}): no elastic Winkler bed on axis {} (modulus {}) to cap",
                                     i, c.bar, axis_name(c.axis), modulus));
}

// Per cap: the bar's kinematics position, its length, its 12×12 bed stiffness and the local axis
// (0..2) that is capped.
struct CapRecord {
  std::size_t position = 0;  // in the pipeline's bar kinematics
  double length = 0.0;
  brq_elements::Mat12 k_f{};
  std::size_t axis = 0;
};

// The mean elastic soil pressure on the cap's axis, as a reaction on the bar.
double mean_bed_reaction(const CapRecord& cap, const brq_assembly::BarKinematics& kin,
                         std::span<const double> u_full) {
  brq_elements::Vec12 d{};
  // The four 3-vectors are translations and rotations at the origin end, then at the far end. base
  // is 6·node plus 0 or 3, and each vector is turned into local axes by the row-major frame.
  const std::size_t ends[2] = {6 * kin.node_or, 6 * kin.node_ex};
  for (std::size_t t = 0; t < 4; ++t) {
    const std::size_t base = ends[t / 2] + 3 * (t % 2);
    for (std::size_t r = 0; r < 3; ++r) {
      double s = 0.0;
      for (std::size_t c = 0; c < 3; ++c) s += kin.frame[3 * r + c] * u_full[base + c];
      d[3 * t + r] = s;
    }
  }
  double p_a = 0.0, p_b = 0.0;
  for (std::size_t c = 0; c < 12; ++c) {
    // Rows axis and axis + 6 of k_f give the bed's end forces on that axis at both ends.
    p_a += cap.k_f[12 * cap.axis + c] * d[c];
    p_b += cap.k_f[12 * (cap.axis + 6) + c] * d[c];
  }
  // Their sum divided by the length is the mean pressure, negated to act on the bar. Example: end
  // forces −3 and −5 on a bar of length 2 give 4.
  return -(p_a + p_b) / cap.length;
}

}  // namespace

StaticResults solve_static_plastic_soil_bars_capped(const brq_model::Model& model,
                                                    std::span<const BarSoilCap> caps,
                                                    std::optional<std::uint64_t> cap) {
  // Cable elements are refused before anything else, even when there are no caps.
  refuse_cable_elements(model, "the distributed pseudo-plastic soil driver", nonlinear::kSoilCableRemedy);
  // Without caps, or below without load cases, the plain static solve answers.
  if (caps.empty()) return solve_static(model);
  for (std::size_t i = 0; i < caps.size(); ++i) check_cap(model, caps, i);
  if (model.load_cases.empty()) return solve_static(model);
  const std::uint64_t limit = cap.value_or(kSoilPassLimit);
  nonlinear::refuse_zero_pass_limit(kSubject, limit);

  const StaticPipeline pipe = StaticPipeline::build_prevalidated(model, validate_for_analysis(model));
  std::vector<CapRecord> records;
  nonlinear::YieldingTerms terms;
  terms.subject = kSubject;
  for (const BarSoilCap& c : caps) {
    CapRecord rec;
    rec.position = pipe.index.bars.at(c.bar);
    // The position found in the pipeline's bar index also indexes model.bars.
    const brq_model::Bar& bar = model.bars[rec.position];
    rec.length = pipe.bars[rec.position].length;
    const brq_model::SoilProps& bed = *bar.soil;
    rec.k_f = brq_elements::foundation_stiffness(bed.kfx, bed.kfy, bed.kfz, bed.kmx, rec.length);
    rec.axis = static_cast<std::size_t>(c.axis);
    records.push_back(rec);
    // A side that is not admitted clamps to 0. For example, pos false gives upper = 0, so any
    // positive mean pressure is corrected back to zero.
    terms.lower.push_back(c.neg ? -c.p_lim : 0.0);
    terms.upper.push_back(c.pos ? c.p_lim : 0.0);
  }
  // Both callbacks capture records, caps and pipe by reference; these stay alive until
  // solve_yielding_cases returns.
  terms.correction_load = [&](std::size_t i, double c) -> brq_model::Load {
    brq_model::F3 w{};
    // The correction is a uniform local load on the capped axis; Mx caps were refused, so the
    // index stays within the three force components.
    w[records[i].axis] = c;
    return brq_model::load::BarUniform{caps[i].bar, brq_model::LoadFrame::Local, w};
  };
  terms.elastic_reaction = [&](std::size_t i, const SolvedCase& solved) {
    return mean_bed_reaction(records[i], pipe.bars[records[i].position], solved.u_full);
  };
  return nonlinear::solve_yielding_cases(pipe, model, terms, limit);
}

}  // namespace brq_analysis
