// Weighted staged state from the origin ledgers.
#include <array>
#include <cmath>
#include <string>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/phasing/prestress_ledgers.hpp"
#include "summed_overflow.hpp"

namespace brq_analysis::phasing {

namespace {

// The error names the field as "weighted.<ledger>.<field>", for example "weighted.s_po.reactions",
// together with the required and found sizes.
void check_length(const char* ledger, const char* field, std::size_t found, std::size_t required) {
  if (found == required) return;
  throw AnalysisError(AnalysisError::SnapshotFieldLength{std::string("weighted.") + ledger + "." + field, required, found});
}

// The ledger terms at one position, combined in the fixed order.
struct Weights {
  // The coefficients for the s_g, s_po and s_dp terms, in that order.
  double a, b, c;
  // Evaluates ((x + a·g) + b·p) + c·d, with each step held in its own named value, so every field
  // is summed in the same fixed order.
  double apply(double x, double g, double p, double d) const {
    const double ag = a * g;
    const double s1 = x + ag;
    const double bp = b * p;
    const double s2 = s1 + bp;
    const double cd = c * d;
    return s2 + cd;
  }
};

// Applies the same weighting to each element of fixed-size arrays of equal length.
template <std::size_t N>
void combine(std::array<double, N>& x, const std::array<double, N>& g, const std::array<double, N>& p,
             const std::array<double, N>& d, const Weights& w) {
  for (std::size_t i = 0; i < N; ++i) x[i] = w.apply(x[i], g[i], p[i], d[i]);
}

}  // namespace

// The final state already holds each ledger once, so adding (w − 1) times the ledger brings that
// origin to weight w. Example: w_g = 1.35 gives final + 0.35·s_g, and weights of 1 add zero
// multiples.
CaseResult PrestressLedgers::weighted(const CaseResult& final_state, const brq_model::Model& model, double w_g,
                                      double w_po, double w_dp) const {
  const std::pair<const char*, double> weights[3] = {{"w_g", w_g}, {"w_po", w_po}, {"w_dp", w_dp}};
  // Infinite or NaN weights are refused before any ledger is read.
  for (const auto& [name, value] : weights) {
    if (!std::isfinite(value)) throw AnalysisError(AnalysisError::NonFiniteWeight{name, value});
  }
  if (ledger_invalidated_by) throw AnalysisError(AnalysisError::LedgersInvalidated{*ledger_invalidated_by});
  const std::pair<const char*, const CaseResult*> ledgers[3] = {{"s_g", &s_g}, {"s_po", &s_po}, {"s_dp", &s_dp}};
  // Every ledger must match the final state in node displacements, reactions and bar count; the
  // per-bar arrays have sizes fixed by their types.
  for (const auto& [name, ledger] : ledgers) {
    check_length(name, "u_full", ledger->u_full.size(), final_state.u_full.size());
    check_length(name, "reactions", ledger->reactions.size(), final_state.reactions.size());
    check_length(name, "bar_forces", ledger->bar_forces.size(), final_state.bar_forces.size());
  }
  const Weights w{w_g - 1.0, w_po - 1.0, w_dp - 1.0};
  CaseResult out = final_state;
  for (std::size_t i = 0; i < out.u_full.size(); ++i)
    out.u_full[i] = w.apply(out.u_full[i], s_g.u_full[i], s_po.u_full[i], s_dp.u_full[i]);
  for (std::size_t i = 0; i < out.reactions.size(); ++i)
    out.reactions[i] = w.apply(out.reactions[i], s_g.reactions[i], s_po.reactions[i], s_dp.reactions[i]);
  for (std::size_t b = 0; b < out.bar_forces.size(); ++b) {
    BarForces& x = out.bar_forces[b];
    const BarForces &g = s_g.bar_forces[b], &p = s_po.bar_forces[b], &d = s_dp.bar_forces[b];
    combine(x.f_local, g.f_local, p.f_local, d.f_local, w);
    combine(x.d_local, g.d_local, p.d_local, d.d_local, w);
    for (std::size_t axis = 0; axis < 3; ++axis) combine(x.span_load[axis], g.span_load[axis], p.span_load[axis], d.span_load[axis], w);
    // Carried loads and imposed actions are added once per ledger, each with its own coefficient,
    // in the same g, po, dp order.
    add_carried(x.local_loads, g.local_loads, w.a);
    add_carried(x.local_loads, p.local_loads, w.b);
    add_carried(x.local_loads, d.local_loads, w.c);
    add_carried(x.imposed, g.imposed, w.a);
    add_carried(x.imposed, p.imposed, w.b);
    add_carried(x.imposed, d.imposed, w.c);
  }
  // Finite states and weights may still combine past the largest double.
  detail::require_finite_sum(out, model, "weighted phasing state", "the final state");
  return out;
}

}  // namespace brq_analysis::phasing
