// CHARG n COMB: a combined case holds scaled copies of the loads of earlier cases, as they stand
// when its term is read.
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "brq_model/number_text.hpp"
#include "brq_st1/builder.hpp"

namespace brq_st1::builder {

using brq_model::Id;
namespace load = brq_model::load;

namespace {

template <std::size_t N>
void scale(std::array<double, N>& values, double f) {
  for (double& v : values) v *= f;
}

// Forces, strains and imposed displacements scale; positions, ids and frames do not.
brq_model::Load scaled(brq_model::Load l, double f) {
  std::visit(
      [f](auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, load::NodalForce>) scale(x.values, f);
        else if constexpr (std::is_same_v<T, load::BarUniform>) scale(x.w, f);
        else if constexpr (std::is_same_v<T, load::BarLinear>) scale(x.w1, f), scale(x.w2, f);
        else if constexpr (std::is_same_v<T, load::BarParabolic>) scale(x.w0, f), scale(x.wmid, f), scale(x.w1, f);
        else if constexpr (std::is_same_v<T, load::ImposedStrain>) {
          x.eps_x *= f;
          x.kappa_x *= f;
          x.kappa_y *= f;
          x.kappa_z *= f;
        } else if constexpr (std::is_same_v<T, load::ImposedStrainLinear>) scale(x.e1, f), scale(x.e2, f);
        else if constexpr (std::is_same_v<T, load::ImposedStrainParabolic>) scale(x.e0, f), scale(x.emid, f), scale(x.e1, f);
        else if constexpr (std::is_same_v<T, load::Dislocation>) scale(x.jump, f);
        else if constexpr (std::is_same_v<T, load::ShearDislocation>) x.vy *= f, x.vz *= f;
        else if constexpr (std::is_same_v<T, load::SupportDisp>) {
          for (auto& d : x.disp)
            if (d) *d *= f;
        } else if constexpr (std::is_same_v<T, load::Thermal>) x.dt *= f, x.gy *= f, x.gz *= f;
        else if constexpr (std::is_same_v<T, load::SelfWeight>) scale(x.gravity, f);
        else if constexpr (std::is_same_v<T, load::BarConcentrated>) scale(x.force, f);
        else static_assert(sizeof(T) == 0, "every load kind scales");
      },
      l);
  return l;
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

  void add(std::vector<brq_model::Load>& into, const std::vector<brq_model::Load>& from, double f) {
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
      for (std::size_t c = 0; c < 6; ++c)
        if (effective[i][c]) sum[c] = sum[c].value_or(0.0) + *effective[i][c];
    }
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
  for (const double v : parsed.list.values) {
    const Id id = rounded_id(v);
    const auto source = id == cases[target].id ? case_at_.end() : case_at_.find(id);
    if (source == case_at_.end())
      throw BuildError::malformed(
          kComb, brq_model::fmt("combined-load term references load case {}, which is not a previously-defined case", id));
    const auto& from = cases[source->second].loads;
    reserve_loads(from.size());
    auto& into = cases[target].loads;
    DispSum(into).add(into, from, factor);
    loads_ += from.size();
  }
}

}  // namespace brq_st1::builder
