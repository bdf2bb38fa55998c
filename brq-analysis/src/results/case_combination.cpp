// Linear combinations of solved cases: vectors and the linear bar fields are summed with the
// coefficients in term order, the descriptive bar fields come from one reference record.
#include "brq_analysis/results/static_results.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

#include "brq_analysis/results/coefficient_scale.hpp"
#include "brq_model/interrupt.hpp"
#include "results/combination_overflow.hpp"

namespace brq_analysis {

BarImposed scaled_imposed(const BarImposed& imposed, double c) {
  BarImposed out = imposed;
  if (auto* strain = std::get_if<BarImposedStrain>(&out)) {
    for (auto& component : strain->strain)
      for (double& v : component) v *= c;
  } else {
    for (double& v : std::get<BarDislocation>(out).jump) v *= c;
  }
  return out;
}

BarLocalLoad scaled_load(const BarLocalLoad& load, double c) {
  BarLocalLoad out = load;
  if (auto* point = std::get_if<BarPointLoad>(&out)) {
    for (double& v : point->force) v *= c;
  } else if (auto* patch = std::get_if<BarPatchLoad>(&out)) {
    for (double& v : patch->w1) v *= c;
    for (double& v : patch->w2) v *= c;
  } else {
    for (auto& axis : std::get<BarCubicLoad>(out).density)
      for (double& v : axis) v *= c;
  }
  return out;
}

namespace {

// acc += c × src over the entries both vectors have.
void add_scaled(std::vector<double>& acc, const std::vector<double>& src, double c) {
  const std::size_t n = std::min(acc.size(), src.size());
  for (std::size_t i = 0; i < n; ++i) acc[i] += c * src[i];
}

// Where a carried load acts: its abscissa, or the ends of its loaded part.
struct LoadPosition {
  std::size_t kind = 0;  // the load's variant index
  double a = 0.0;
  double b = 0.0;
  bool operator==(const LoadPosition&) const = default;
};

struct LoadPositionHash {
  std::size_t operator()(const LoadPosition& p) const {
    const std::hash<double> h;
    return h(p.a) * 31u + h(p.b) * 7u + p.kind;
  }
};

LoadPosition position_of(const BarLocalLoad& load) {
  if (const auto* point = std::get_if<BarPointLoad>(&load)) return {load.index(), point->at, 0.0};
  if (const auto* patch = std::get_if<BarPatchLoad>(&load)) return {load.index(), patch->x1, patch->x2};
  const BarCubicLoad& cubic = std::get<BarCubicLoad>(load);
  return {load.index(), cubic.x1, cubic.x2};
}

LoadPosition position_of(const BarImposed& imposed) {
  if (const auto* strain = std::get_if<BarImposedStrain>(&imposed)) return {imposed.index(), strain->x1, strain->x2};
  return {imposed.index(), std::get<BarDislocation>(imposed).at, 0.0};
}

template <std::size_t N>
void add_scaled(std::array<double, N>& acc, const std::array<double, N>& src, double c) {
  for (std::size_t i = 0; i < N; ++i) acc[i] += c * src[i];
}

// acc += c × src for two loads of one kind at one position.
void add_scaled(BarLocalLoad& acc, const BarLocalLoad& src, double c) {
  if (auto* point = std::get_if<BarPointLoad>(&acc)) {
    add_scaled(point->force, std::get<BarPointLoad>(src).force, c);
  } else if (auto* patch = std::get_if<BarPatchLoad>(&acc)) {
    add_scaled(patch->w1, std::get<BarPatchLoad>(src).w1, c);
    add_scaled(patch->w2, std::get<BarPatchLoad>(src).w2, c);
  } else {
    auto& density = std::get<BarCubicLoad>(acc).density;
    const auto& from = std::get<BarCubicLoad>(src).density;
    for (std::size_t axis = 0; axis < density.size(); ++axis) add_scaled(density[axis], from[axis], c);
  }
}

void add_scaled(BarImposed& acc, const BarImposed& src, double c) {
  if (auto* strain = std::get_if<BarImposedStrain>(&acc)) {
    const auto& from = std::get<BarImposedStrain>(src).strain;
    for (std::size_t k = 0; k < from.size(); ++k) add_scaled(strain->strain[k], from[k], c);
  } else {
    add_scaled(std::get<BarDislocation>(acc).jump, std::get<BarDislocation>(src).jump, c);
  }
}

BarLocalLoad scaled(const BarLocalLoad& load, double c) { return scaled_load(load, c); }
BarImposed scaled(const BarImposed& imposed, double c) { return scaled_imposed(imposed, c); }

// The concentrated and part-length loads (or the imposed deformations) of one bar, as terms or
// increments add up. The evaluation along the bar is linear in them, so one at the position of
// one already carried is summed into it: however deep a combination of combinations, or however
// many increments, it carries one entry per distinct position of the model's loads, in order of
// first appearance.
template <typename Item>
class Carried {
 public:
  explicit Carried(std::vector<Item>& out) : out_(out) {}

  void add(const std::vector<Item>& items, double c) {
    if (c == 0.0) return;
    for (const Item& item : items) {
      const std::size_t at = find(position_of(item));
      if (at == out_.size())
        out_.push_back(scaled(item, c));
      else
        add_scaled(out_[at], item, c);
    }
  }

 private:
  // A bar carries a handful of positions as a rule: they are scanned, and indexed only once there
  // are more (the first entry at a position is the one found either way).
  static constexpr std::size_t kScanned = 8;

  std::size_t find(const LoadPosition& at) {
    if (out_.size() <= kScanned) {
      const auto same =
          std::find_if(out_.begin(), out_.end(), [&](const Item& e) { return position_of(e) == at; });
      return static_cast<std::size_t>(same - out_.begin());
    }
    for (; indexed_ < out_.size(); ++indexed_) where_.try_emplace(position_of(out_[indexed_]), indexed_);
    const auto it = where_.find(at);
    return it != where_.end() ? it->second : out_.size();
  }

  std::vector<Item>& out_;
  std::unordered_map<LoadPosition, std::size_t, LoadPositionHash> where_;
  std::size_t indexed_ = 0;  // entries of out_ in where_
};

template <typename Item>
void add_carried_items(std::vector<Item>& into, const std::vector<Item>& from, double c) {
  if (from.empty()) return;
  Carried<Item>(into).add(from, c);
}

}  // namespace

void add_carried(std::vector<BarLocalLoad>& into, const std::vector<BarLocalLoad>& from, double c) {
  add_carried_items(into, from, c);
}

void add_carried(std::vector<BarImposed>& into, const std::vector<BarImposed>& from, double c) {
  add_carried_items(into, from, c);
}

namespace {

// The reference record's descriptive fields with every linear field zero.
BarForces zeroed(const BarForces& ref) {
  return bar_forces_of({ref.bar, ref.length, ref.eiy, ref.eiz, ref.gasy, ref.gasz, ref.varying}, BarEnds{}, nullptr);
}

void add_scaled(BarForces& acc, const BarForces& src, double c) {
  for (std::size_t i = 0; i < 12; ++i) acc.f_local[i] += c * src.f_local[i];
  for (std::size_t i = 0; i < 12; ++i) acc.d_local[i] += c * src.d_local[i];
  for (std::size_t axis = 0; axis < 3; ++axis)
    for (std::size_t k = 0; k < 3; ++k) acc.span_load[axis][k] += c * src.span_load[axis][k];
  // E·A and G·J are there only where an axial load or a torque needs them: take each from the
  // first term that has it.
  if (c != 0.0 && !acc.ea) acc.ea = src.ea;
  if (c != 0.0 && !acc.gj) acc.gj = src.gj;
}

// Sums the terms into `out` (shaped by combined_shell): vectors, then per bar the linear fields
// and the carried loads. A combination of many terms on a large model runs for seconds: Ctrl-C is
// looked for at each term, and at each bar of the full records.
template <typename Terms, typename CaseOf>
void sum_terms(CaseResult& out, const Terms& terms, CaseOf&& case_of) {
  for (const auto& t : terms) {
    brq_model::check_interrupt();
    const CaseResult& c = case_of(t);
    add_scaled(out.u_full, c.u_full, t.coefficient);
    add_scaled(out.reactions, c.reactions, t.coefficient);
  }
  if (out.bar_forces.compact()) return;  // summed by combined_compact
  for (std::size_t b = 0; b < out.bar_forces.size(); ++b) {
    brq_model::check_interrupt();
    BarForces& bar = out.bar_forces[b];
    Carried<BarLocalLoad> carried(bar.local_loads);
    Carried<BarImposed> imposed(bar.imposed);
    for (const auto& t : terms) {
      const BarForces& src = case_of(t).bar_forces[b];
      add_scaled(bar, src, t.coefficient);
      carried.add(src.local_loads, t.coefficient);
      imposed.add(src.imposed, t.coefficient);
    }
  }
}

// Zero vectors and, with `records`, the layout's bars' full records with zero linear fields.
CaseResult combined_shell(const CaseResult& bar_layout, std::size_t u_size, std::size_t r_size, bool records) {
  CaseResult out;
  out.u_full.assign(u_size, 0.0);
  out.reactions.assign(r_size, 0.0);
  if (records) {
    out.bar_forces.reserve(bar_layout.bar_forces.size());
    for (const BarForces& bar : bar_layout.bar_forces) out.bar_forces.push_back(zeroed(bar));
  }
  out.case_id = -1;
  out.non_superposable = false;
  return out;
}

// The combination in the compact form when every term shares the layout's table of bar
// constants: the same sums as the full records', term by term, the loads' fields summed only for
// bars that some term loads. A bar no term loads keeps zero spans (a finite coefficient times a
// zero field adds nothing to a zero sum, bit for bit), hence the finite coefficients.
template <typename Terms, typename CaseOf>
bool compact_terms(const CaseResult& layout, const Terms& terms, CaseOf&& case_of) {
  if (!layout.bar_forces.compact()) return false;
  return std::all_of(terms.begin(), terms.end(), [&](const auto& t) {
    return std::isfinite(t.coefficient) && case_of(t).bar_forces.table() == layout.bar_forces.table();
  });
}

// The loads of bar position p summed over the terms, in term order.
template <typename Terms, typename CaseOf>
BarLoading combined_loading(std::size_t p, const Terms& terms, CaseOf&& case_of,
                            std::vector<std::size_t>& cursor) {
  BarLoading out;
  out.position = p;
  Carried<BarLocalLoad> carried(out.local_loads);
  Carried<BarImposed> imposed(out.imposed);
  std::size_t k = 0;
  for (const auto& t : terms) {
    const std::vector<BarLoading>& list = case_of(t).bar_forces.loading();
    std::size_t& next = cursor[k++];
    while (next < list.size() && list[next].position < p) ++next;
    if (next == list.size() || list[next].position != p) continue;
    const BarLoading& src = list[next];
    const double c = t.coefficient;
    for (std::size_t axis = 0; axis < 3; ++axis)
      for (std::size_t j = 0; j < 3; ++j) out.span_load[axis][j] += c * src.span_load[axis][j];
    if (c != 0.0 && !out.ea) out.ea = src.ea;
    if (c != 0.0 && !out.gj) out.gj = src.gj;
    carried.add(src.local_loads, c);
    imposed.add(src.imposed, c);
  }
  return out;
}

template <typename Terms, typename CaseOf>
BarRecords combined_compact(const CaseResult& layout, const Terms& terms, CaseOf&& case_of) {
  const std::size_t n = layout.bar_forces.size();
  std::vector<BarEnds> ends(n);
  for (const auto& t : terms) {
    brq_model::check_interrupt();
    const BarRecords& src = case_of(t).bar_forces;
    const double c = t.coefficient;
    for (std::size_t b = 0; b < n; ++b) {
      const std::array<double, 12>& f = src.f_local(b);
      const std::array<double, 12> d = src.d_local(b);
      for (std::size_t i = 0; i < 12; ++i) ends[b].f_local[i] += c * f[i];
      for (std::size_t i = 0; i < 12; ++i) ends[b].d_local[i] += c * d[i];
    }
  }
  std::vector<std::size_t> loaded;
  for (const auto& t : terms)
    for (const BarLoading& l : case_of(t).bar_forces.loading()) loaded.push_back(l.position);
  std::sort(loaded.begin(), loaded.end());
  loaded.erase(std::unique(loaded.begin(), loaded.end()), loaded.end());
  std::vector<BarLoading> loading;
  loading.reserve(loaded.size());
  std::vector<std::size_t> cursor(terms.size(), 0);
  for (const std::size_t p : loaded) {
    brq_model::check_interrupt();
    loading.push_back(combined_loading(p, terms, case_of, cursor));
  }
  return BarRecords(layout.bar_forces.table(), std::move(ends), std::move(loading));
}

// Σ coefficient × case into a new derived case shaped after `layout`.
template <typename Terms, typename CaseOf>
CaseResult summed(const CaseResult& layout, std::size_t u_size, std::size_t r_size, const Terms& terms,
                  CaseOf&& case_of) {
  const bool compact = compact_terms(layout, terms, case_of);
  CaseResult out = combined_shell(layout, u_size, r_size, !compact);
  if (compact) out.bar_forces = combined_compact(layout, terms, case_of);
  sum_terms(out, terms, case_of);
  return out;
}

// summed(), where a product or a partial sum passed the largest double summed again with the
// coefficients scaled down by a power of two; a value that passes it even so is refused, one
// that is not finite because a source value is not stays as it is.
template <typename Terms, typename CaseOf>
CaseResult combined(const CaseResult& layout, std::size_t u_size, std::size_t r_size, const Terms& terms,
                    CaseOf&& case_of, const NodePositions* node_positions) {
  CaseResult out = summed(layout, u_size, r_size, terms, case_of);
  const std::vector<detail::NonFiniteValue> non_finite = detail::non_finite_values(out);
  if (non_finite.empty()) return out;
  double largest = 0.0;
  for (const auto& t : terms) largest = std::max(largest, std::fabs(t.coefficient));
  const CoefficientScale scale(largest, terms.size());
  Terms scaled = terms;
  for (auto& t : scaled) t.coefficient = scale.down(t.coefficient);
  const CaseResult rescued = summed(layout, u_size, r_size, scaled, case_of);
  if (const auto passed = detail::settle_non_finite(non_finite, rescued, scale))
    throw CombinationOverflow(detail::overflowed_value_text(*passed, out, node_positions));
  return out;
}


}  // namespace

std::optional<CaseResult> StaticResults::combine_cases(const Combination& terms) const {
  if (cases.empty()) return std::nullopt;
  for (const CombinationTerm& t : terms)
    if (t.case_index >= cases.size()) return std::nullopt;
  const CaseResult& layout = cases.front();
  for (const CombinationTerm& t : terms) {
    brq_model::check_interrupt();
    const CaseResult& c = cases[t.case_index];
    // A case with another bar set cannot be summed record by record.
    if (c.non_superposable || !same_bar_ids(c.bar_forces, layout.bar_forces)) return std::nullopt;
  }
  const CaseResult* first = terms.empty() ? nullptr : &cases[terms.front().case_index];
  return combined(layout, first ? first->u_full.size() : 0, first ? first->reactions.size() : 0, terms,
                  [&](const CombinationTerm& t) -> const CaseResult& { return cases[t.case_index]; },
                  &node_positions);
}

std::optional<CaseResult> combine_caseresults(const std::vector<WeightedCase>& terms,
                                              const NodePositions* node_positions) {
  if (terms.empty()) return std::nullopt;
  const CaseResult& ref = terms.front().result.get();
  const std::size_t n = ref.u_full.size();
  for (const WeightedCase& t : terms) {
    brq_model::check_interrupt();
    const CaseResult& c = t.result.get();
    if (c.non_superposable || c.u_full.size() != n || c.reactions.size() != n ||
        !same_bar_ids(c.bar_forces, ref.bar_forces))
      return std::nullopt;
  }
  return combined(ref, n, n, terms, [](const WeightedCase& t) -> const CaseResult& { return t.result.get(); },
                  node_positions);
}

}  // namespace brq_analysis
