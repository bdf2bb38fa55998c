// Linear combinations of solved cases: vectors and the linear bar fields are summed with the
// coefficients in term order, the descriptive bar fields come from one reference record.
#include "brq_analysis/static_results.hpp"

#include <algorithm>

namespace brq_analysis {
namespace {

// acc += c × src over the entries both vectors have.
void add_scaled(std::vector<double>& acc, const std::vector<double>& src, double c) {
  const std::size_t n = std::min(acc.size(), src.size());
  for (std::size_t i = 0; i < n; ++i) acc[i] += c * src[i];
}

BarLocalLoad scaled(const BarLocalLoad& load, double c) {
  if (const auto* point = std::get_if<BarPointLoad>(&load)) {
    BarPointLoad out = *point;
    for (double& v : out.force) v *= c;
    return out;
  }
  if (const auto* patch = std::get_if<BarPatchLoad>(&load)) {
    BarPatchLoad out = *patch;
    for (double& v : out.w1) v *= c;
    for (double& v : out.w2) v *= c;
    return out;
  }
  BarCubicLoad out = std::get<BarCubicLoad>(load);
  for (auto& axis : out.density)
    for (double& v : axis) v *= c;
  return out;
}

// The reference record's descriptive fields with every linear field zero.
BarForces zeroed(const BarForces& ref) {
  BarForces out;
  out.bar = ref.bar;
  out.length = ref.length;
  out.eiy = ref.eiy;
  out.eiz = ref.eiz;
  out.gasy = ref.gasy;
  out.gasz = ref.gasz;
  return out;
}

void add_scaled(BarForces& acc, const BarForces& src, double c) {
  for (std::size_t i = 0; i < 12; ++i) acc.f_local[i] += c * src.f_local[i];
  for (std::size_t i = 0; i < 12; ++i) acc.d_local[i] += c * src.d_local[i];
  for (std::size_t axis = 0; axis < 3; ++axis)
    for (std::size_t k = 0; k < 3; ++k) acc.span_load[axis][k] += c * src.span_load[axis][k];
  // The loads enter the evaluation linearly, so the combined record carries them all, scaled.
  if (c != 0.0) {
    for (const BarLocalLoad& load : src.local_loads) acc.local_loads.push_back(scaled(load, c));
    // E·A is there only where an axial load needs it: take it from the first term that has it.
    if (!acc.ea) acc.ea = src.ea;
  }
}

bool same_bar_layout(const CaseResult& a, const CaseResult& b) {
  return a.bar_forces.size() == b.bar_forces.size() &&
         std::equal(a.bar_forces.begin(), a.bar_forces.end(), b.bar_forces.begin(),
                    [](const BarForces& x, const BarForces& y) { return x.bar == y.bar; });
}

CaseResult combined_shell(const CaseResult& bar_layout, std::size_t u_size, std::size_t r_size) {
  CaseResult out;
  out.u_full.assign(u_size, 0.0);
  out.reactions.assign(r_size, 0.0);
  out.bar_forces.reserve(bar_layout.bar_forces.size());
  for (const BarForces& bar : bar_layout.bar_forces) out.bar_forces.push_back(zeroed(bar));
  out.case_id = -1;
  out.non_superposable = false;
  return out;
}

}  // namespace

std::optional<CaseResult> StaticResults::combine_cases(const Combination& terms) const {
  if (cases.empty()) return std::nullopt;
  for (const CombinationTerm& t : terms)
    if (t.case_index >= cases.size()) return std::nullopt;
  const CaseResult& layout = cases.front();
  for (const CombinationTerm& t : terms) {
    const CaseResult& c = cases[t.case_index];
    // A case with another bar set cannot be summed record by record.
    if (c.non_superposable || !same_bar_layout(c, layout)) return std::nullopt;
  }
  const CaseResult* first = terms.empty() ? nullptr : &cases[terms.front().case_index];
  CaseResult out = combined_shell(layout, first ? first->u_full.size() : 0,
                                  first ? first->reactions.size() : 0);
  for (const CombinationTerm& t : terms) {
    const CaseResult& c = cases[t.case_index];
    add_scaled(out.u_full, c.u_full, t.coefficient);
    add_scaled(out.reactions, c.reactions, t.coefficient);
    for (std::size_t b = 0; b < out.bar_forces.size(); ++b)
      add_scaled(out.bar_forces[b], c.bar_forces[b], t.coefficient);
  }
  return out;
}

std::optional<CaseResult> combine_caseresults(const std::vector<WeightedCase>& terms) {
  if (terms.empty()) return std::nullopt;
  const CaseResult& ref = terms.front().result.get();
  const std::size_t n = ref.u_full.size();
  for (const WeightedCase& t : terms) {
    const CaseResult& c = t.result.get();
    if (c.non_superposable || c.u_full.size() != n || c.reactions.size() != n ||
        !same_bar_layout(c, ref))
      return std::nullopt;
  }
  CaseResult out = combined_shell(ref, n, n);
  for (const WeightedCase& t : terms) {
    const CaseResult& c = t.result.get();
    add_scaled(out.u_full, c.u_full, t.coefficient);
    add_scaled(out.reactions, c.reactions, t.coefficient);
    for (std::size_t b = 0; b < out.bar_forces.size(); ++b)
      add_scaled(out.bar_forces[b], c.bar_forces[b], t.coefficient);
  }
  return out;
}

}  // namespace brq_analysis
