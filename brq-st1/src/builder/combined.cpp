// CHARG n COMB: a combined case holds scaled copies of the loads of earlier cases, as they stand
// when its term is read.
#include <cmath>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "brq_model/number_text.hpp"
#include "brq_st1/builder.hpp"
#include "brq_st1/self_weight.hpp"

namespace brq_st1::builder {

using brq_model::Id;
namespace load = brq_model::load;

namespace {

template <std::size_t N, typename F>
void each(std::array<double, N>& values, F&& f) {
  for (double& v : values) f(v);
}

// Calls `f` on every number of the load that a combination factor scales: forces, strains and
// imposed displacements; not positions, ids or frames.
template <typename F>
void each_scaled_value(brq_model::Load& l, F&& f) {
  std::visit(
      [&f](auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, load::NodalForce>) each(x.values, f);
        else if constexpr (std::is_same_v<T, load::BarUniform>) each(x.w, f);
        else if constexpr (std::is_same_v<T, load::BarLinear>) each(x.w1, f), each(x.w2, f);
        else if constexpr (std::is_same_v<T, load::BarParabolic>) each(x.w0, f), each(x.wmid, f), each(x.w1, f);
        else if constexpr (std::is_same_v<T, load::ImposedStrain>) {
          f(x.eps_x);
          f(x.kappa_x);
          f(x.kappa_y);
          f(x.kappa_z);
        } else if constexpr (std::is_same_v<T, load::ImposedStrainLinear>) each(x.e1, f), each(x.e2, f);
        else if constexpr (std::is_same_v<T, load::ImposedStrainParabolic>) each(x.e0, f), each(x.emid, f), each(x.e1, f);
        else if constexpr (std::is_same_v<T, load::Dislocation>) each(x.jump, f);
        else if constexpr (std::is_same_v<T, load::ShearDislocation>) f(x.vy), f(x.vz);
        else if constexpr (std::is_same_v<T, load::SupportDisp>) {
          for (auto& d : x.disp)
            if (d) f(*d);
        } else if constexpr (std::is_same_v<T, load::Thermal>) f(x.dt), f(x.gy), f(x.gz);
        else if constexpr (std::is_same_v<T, load::SelfWeight>) each(x.gravity, f);
        else if constexpr (std::is_same_v<T, load::BarConcentrated>) each(x.force, f);
        else static_assert(sizeof(T) == 0, "every load kind scales");
      },
      l);
}

brq_model::Load scaled(brq_model::Load l, double f) {
  each_scaled_value(l, [f](double& v) { v *= f; });
  return l;
}

// Every number of the load is finite, and so is a self-weight at the script's gravity.
bool finite_values(brq_model::Load l, const SelfWeightGravity& gravity) {
  if (auto* w = std::get_if<load::SelfWeight>(&l)) w->gravity = rescaled_self_weight(w->gravity, gravity);
  bool finite = true;
  each_scaled_value(l, [&finite](double& v) { finite = finite && std::isfinite(v); });
  return finite;
}

// Imposed displacements must superpose like every other load, but the solve keeps only the last
// value given to a support component. So each source case contributes its effective components (a
// later row of that case replacing an earlier one) and they are summed into one record per node.
class DispSum {
 public:
  explicit DispSum(const std::vector<brq_model::Load>& into) {
    for (std::size_t i = 0; i < into.size(); ++i)
      if (const auto* d = std::get_if<load::SupportDisp>(&into[i])) at_.emplace(d->node, i);
  }

  // Adds `from` times f to `into`. False, with `into` as it was, when a load of the sum is not
  // `usable` (the factor drives a number of it past the largest double).
  template <typename Usable>
  bool add(std::vector<brq_model::Load>& into, const std::vector<brq_model::Load>& from, double f, Usable&& usable) {
    std::vector<brq_model::OptF6> effective(from.size());
    std::unordered_map<Id, std::array<bool, 6>> given_later;
    for (std::size_t i = from.size(); i-- > 0;) {
      const auto* d = std::get_if<load::SupportDisp>(&from[i]);
      if (!d) continue;
      auto& later = given_later[d->node];
      for (std::size_t c = 0; c < 6; ++c) {
        if (d->disp[c] && !later[c]) effective[i][c] = *d->disp[c] * f;
        if (d->disp[c]) later[c] = true;
      }
    }
    const std::size_t kept = into.size();
    std::vector<std::pair<std::size_t, brq_model::OptF6>> summed_before;  // earlier records summed into
    for (std::size_t i = 0; i < from.size(); ++i) {
      const auto* d = std::get_if<load::SupportDisp>(&from[i]);
      if (!d) {
        into.push_back(scaled(from[i], f));
        continue;
      }
      const auto [it, fresh] = at_.emplace(d->node, into.size());
      if (fresh) {
        into.push_back(load::SupportDisp{d->node, effective[i]});
        continue;
      }
      auto& sum = std::get<load::SupportDisp>(into[it->second]).disp;
      if (it->second < kept) summed_before.emplace_back(it->second, sum);
      for (std::size_t c = 0; c < 6; ++c)
        if (effective[i][c]) sum[c] = sum[c].value_or(0.0) + *effective[i][c];
    }
    bool ok = true;
    for (std::size_t k = kept; k < into.size() && ok; ++k) ok = usable(into[k]);
    for (const auto& [k, before] : summed_before) ok = ok && usable(into[k]);
    if (ok) return true;
    for (auto it = summed_before.rbegin(); it != summed_before.rend(); ++it)
      std::get<load::SupportDisp>(into[it->first]).disp = it->second;
    into.resize(kept);
    return false;
  }

 private:
  std::unordered_map<Id, std::size_t> at_;
};

}  // namespace

void Builder::process_comb_line(toks::Toks line) {
  constexpr std::string_view kComb = "charg comb";
  if (!line.empty() && line[0].is_word("fin")) {
    comb_case.reset();
    return;
  }
  const std::size_t start = !line.empty() && line[0].is_word("charg") ? 1 : 0;
  const auto parsed = take_list(line, start);
  if (parsed.list.all)
    throw BuildError::malformed(kComb, "TOUT is not allowed as a combined-load term (list the case numbers explicitly)");
  if (parsed.list.values.empty())
    throw BuildError::malformed(kComb, "a combined-load term needs at least one case number");
  double factor = 1.0;
  if (parsed.consumed < line.size()) {
    const auto coef = take_expr(line, parsed.consumed);
    factor = coef.value;
    if (coef.end < line.size()) throw BuildError::malformed(kComb, "unexpected tokens after CHARG <list> <coef>");
  }
  auto& cases = model.model.load_cases;
  const std::size_t target = *comb_case;
  for (const auto& v : ids_in_range(parsed.list.values, IdKind::LoadCase, kComb)) {
    const Id id = rounded_id(v);
    const auto source = id == cases[target].id ? case_at_.end() : case_at_.find(id);
    if (source == case_at_.end())
      throw BuildError::malformed(
          kComb, brq_model::fmt("combined-load term references load case {}, which is not a previously-defined case", id));
    const auto& from = cases[source->second].loads;
    reserve_loads(from.size());
    auto& into = cases[target].loads;
    const auto gravity = self_weight_gravity(model.model);
    const auto usable = [&gravity](const brq_model::Load& l) { return finite_values(l, gravity); };
    if (!DispSum(into).add(into, from, factor, usable)) {
      const auto what = brq_model::fmt("case {} times {} passes the largest double", id, factor);
      if (!lenient) throw BuildError::malformed(kComb, what);
      record_note(brq_model::fmt("line {}: CHARG {} COMB: {} -- the term is left out", deck_line(this->line.value_or(0)),
                                 cases[target].id, what));
      continue;
    }
    loads_ += from.size();
  }
}

}  // namespace brq_st1::builder
