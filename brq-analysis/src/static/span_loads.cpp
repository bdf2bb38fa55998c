// Which loads of a case reach between a bar's ends, and in what form: full-length distributed
// loads as quadratic polynomials, concentrated and part-length loads as a list in local axes.
#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <variant>

#include "brq_analysis/static/case_recovery.hpp"
#include "brq_assembly/load_vectors.hpp"
#include "brq_model/linear_without_overflow.hpp"
#include "brq_model/load_segment.hpp"
#include "brq_model/section_variation.hpp"

namespace brq_analysis {
namespace {

namespace ld = brq_model::load;

bool covers_whole_bar(const ld::BarLinear& l) { return brq_model::covers_whole_bar(l.x1, l.x2); }

// A BarLinear on part of the bar; one over a vanishing part is left out altogether.
bool is_part_length(const ld::BarLinear& l) {
  return !covers_whole_bar(l) && !brq_model::loads_nothing(l.x1, l.x2);
}

std::array<double, 3> rotate(const brq_elements::Mat3& r, const std::array<double, 3>& q) {
  std::array<double, 3> out{};
  for (std::size_t i = 0; i < 3; ++i)
    out[i] = r[3 * i] * q[0] + r[3 * i + 1] * q[1] + r[3 * i + 2] * q[2];
  return out;
}

void add_to(SpanLoad& span, std::size_t k, const std::array<double, 3>& q, double scale = 1.0) {
  for (std::size_t axis = 0; axis < 3; ++axis) span[axis][k] += scale * q[axis];
}

// (p0, p1, p2) of p0 + p1 ξ + p2 ξ² through v0 (ξ = 0), vm (ξ = 0.5) and v1 (ξ = 1). Near the
// largest double 4·vm − 3·v0 − v1 is summed from the values scaled down (a constant gives 0).
std::array<double, 3> parabola_through(double v0, double vm, double v1) {
  const double largest = std::max({std::fabs(v0), std::fabs(vm), std::fabs(v1)});
  return brq_model::linear_without_overflow(largest, [&](int shift) {
    const double a = std::ldexp(v0, -shift), m = std::ldexp(vm, -shift), b = std::ldexp(v1, -shift);
    return std::array<double, 3>{a, 4.0 * m - 3.0 * a - b, 2.0 * a + 2.0 * b - 4.0 * m};
  });
}

void add_parabola(SpanLoad& span, const std::array<double, 3>& q0, const std::array<double, 3>& qm,
                  const std::array<double, 3>& q1) {
  for (std::size_t axis = 0; axis < 3; ++axis) {
    const std::array<double, 3> p = parabola_through(q0[axis], qm[axis], q1[axis]);
    for (std::size_t k = 0; k < 3; ++k) span[axis][k] += p[k];
  }
}

// What a case puts on the bars it loads, one entry per bar in the order first loaded, each
// summed or listed in load order as an array over every bar would be; sorted by position at the end.
template <typename T>
class ByPosition {
 public:
  T& at(std::size_t position) {
    const auto [it, fresh] = slot_.try_emplace(position, entries_.size());
    if (fresh) entries_.emplace_back(position, T{});
    return entries_[it->second].second;
  }
  std::vector<std::pair<std::size_t, T>> sorted() && {
    std::sort(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return std::move(entries_);
  }

 private:
  std::unordered_map<std::size_t, std::size_t> slot_;  // bar position -> entry
  std::vector<std::pair<std::size_t, T>> entries_;
};

// Bar position of a load's bar, absent when either map misses it.
std::optional<std::size_t> position_of(const BarMaps& maps, std::int64_t bar) {
  const auto it = maps.bar_position.find(bar);
  if (it == maps.bar_position.end() || it->second >= maps.frames.size()) return std::nullopt;
  return it->second;
}

void add_self_weight(ByPosition<SpanLoad>& spans, std::size_t bar_count,
                     std::span<const brq_assembly::BarKinematics> bars, const ld::SelfWeight& load) {
  const std::size_t count = std::min(bar_count, bars.size());
  for (std::size_t b = 0; b < count; ++b) {
    const auto& bar = bars[b];
    if (bar.rho == 0.0) continue;
    // Weight per unit length in local axes, no projection.
    const auto weight = [&](double xi) {
      const double area = brq_model::props_at(*bar.section, xi).sx;
      const std::array<double, 3> g{bar.rho * area * load.gravity[0],
                                    bar.rho * area * load.gravity[1],
                                    bar.rho * area * load.gravity[2]};
      return rotate(bar.frame, g);
    };
    SpanLoad& span = spans.at(b);
    if (std::holds_alternative<brq_model::SectionConstant>(*bar.section)) {
      add_to(span, 0, weight(0.5));
    } else if (std::holds_alternative<brq_model::SectionVarLin>(*bar.section)) {
      const auto w0 = weight(0.0), w1 = weight(1.0);
      add_to(span, 0, w0);
      add_to(span, 1, w1);
      add_to(span, 1, w0, -1.0);
    } else {
      add_parabola(span, weight(0.0), weight(0.5), weight(1.0));
    }
  }
}

using Strain4 = std::array<double, 4>;

bool is_constant(const brq_assembly::BarKinematics& bar) {
  return std::holds_alternative<brq_model::SectionConstant>(*bar.section);
}

// a + b·t + c·t² per component over [x1, x2].
BarImposedStrain quadratic_strain(double x1, double x2, const Strain4& a, const Strain4& b, const Strain4& c) {
  BarImposedStrain out{x1, x2, {}};
  for (std::size_t k = 0; k < 4; ++k) out.strain[k] = {a[k], b[k], c[k]};
  return out;
}

Strain4 difference(const Strain4& a, const Strain4& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2], a[3] - b[3]}; }

bool any_nonzero(const Strain4& e) { return e[0] != 0.0 || e[1] != 0.0 || e[2] != 0.0 || e[3] != 0.0; }

// A strain constant over the whole bar: what a constant section's end state already gives.
std::optional<BarImposed> uniform_strain(const brq_assembly::BarKinematics& bar, const Strain4& e) {
  if (is_constant(bar) || !any_nonzero(e)) return std::nullopt;
  return quadratic_strain(0.0, 1.0, e, {}, {});
}

// The strain on the loaded part, linear from its value at lo to its value at hi; one linear over
// the whole bar only on a varying section.
std::optional<BarImposed> linear_strain(const brq_assembly::BarKinematics& bar, const ld::ImposedStrainLinear& l) {
  if (brq_model::loads_nothing(l.x1, l.x2)) return std::nullopt;
  if (is_constant(bar) && brq_model::covers_whole_bar(l.x1, l.x2)) return std::nullopt;
  const double lo = std::clamp(std::min(l.x1, l.x2), 0.0, 1.0), hi = std::clamp(std::max(l.x1, l.x2), 0.0, 1.0);
  const auto at = [&](double xi) {
    const double span = l.x2 - l.x1;
    const double t = span != 0.0 ? (xi - l.x1) / span : 0.0;
    Strain4 e{};
    for (std::size_t k = 0; k < 4; ++k) e[k] = l.e1[k] + (l.e2[k] - l.e1[k]) * t;
    return e;
  };
  const Strain4 start = at(lo);
  return quadratic_strain(lo, hi, start, difference(at(hi), start), {});
}

// The parabola through e0, emid, e1 over the bar; one linear in ξ only on a varying section.
std::optional<BarImposed> parabolic_strain(const brq_assembly::BarKinematics& bar, const ld::ImposedStrainParabolic& l) {
  Strain4 b{}, c{};
  for (std::size_t k = 0; k < 4; ++k) {
    const std::array<double, 3> p = parabola_through(l.e0[k], l.emid[k], l.e1[k]);
    b[k] = p[1];
    c[k] = p[2];
  }
  if (is_constant(bar) && !any_nonzero(c)) return std::nullopt;
  return quadratic_strain(0.0, 1.0, l.e0, b, c);
}

std::optional<BarImposed> dislocation(double at, const std::array<double, 6>& jump) {
  if (std::all_of(jump.begin(), jump.end(), [](double v) { return v == 0.0; })) return std::nullopt;
  return BarDislocation{std::clamp(at, 0.0, 1.0), jump};
}

std::optional<std::int64_t> imposed_bar(const brq_model::Load& load) {
  if (const auto* l = std::get_if<ld::ImposedStrain>(&load)) return l->bar;
  if (const auto* l = std::get_if<ld::ImposedStrainLinear>(&load)) return l->bar;
  if (const auto* l = std::get_if<ld::ImposedStrainParabolic>(&load)) return l->bar;
  if (const auto* l = std::get_if<ld::Dislocation>(&load)) return l->bar;
  if (const auto* l = std::get_if<ld::ShearDislocation>(&load)) return l->bar;
  if (const auto* l = std::get_if<ld::Thermal>(&load)) return l->bar;
  return std::nullopt;
}

std::optional<BarImposed> imposed_on(const brq_assembly::BarKinematics& bar, const brq_model::Load& load) {
  if (const auto* l = std::get_if<ld::ImposedStrain>(&load))
    return uniform_strain(bar, {l->eps_x, l->kappa_x, l->kappa_y, l->kappa_z});
  if (const auto* l = std::get_if<ld::Thermal>(&load))
    return uniform_strain(bar, brq_assembly::thermal_strain(bar.alpha_temp, *l));
  if (const auto* l = std::get_if<ld::ImposedStrainLinear>(&load)) return linear_strain(bar, *l);
  if (const auto* l = std::get_if<ld::ImposedStrainParabolic>(&load)) return parabolic_strain(bar, *l);
  if (const auto* l = std::get_if<ld::Dislocation>(&load))
    return dislocation(l->at, {l->jump[0], l->jump[1], l->jump[2], l->jump[3], 0.0, 0.0});
  const auto& shear = std::get<ld::ShearDislocation>(load);
  return dislocation(shear.at, {0.0, 0.0, 0.0, 0.0, shear.vy, shear.vz});
}

}  // namespace

std::array<double, 3> span_load_to_local(const brq_model::F3& q, brq_model::LoadFrame frame,
                                         const brq_elements::Mat3& bar_frame) {
  // The loads' own conversion, so that the bar reads the loads the solve carried.
  return brq_assembly::to_local_load(q, frame, bar_frame);
}

bool has_span_polynomial(const brq_model::Load& load) {
  if (std::holds_alternative<ld::BarUniform>(load) || std::holds_alternative<ld::BarParabolic>(load) ||
      std::holds_alternative<ld::SelfWeight>(load))
    return true;
  const auto* linear = std::get_if<ld::BarLinear>(&load);
  return linear != nullptr && covers_whole_bar(*linear);
}

bool has_imposed_deformation(const brq_model::Load& load) { return imposed_bar(load).has_value(); }

ImposedLoads bar_imposed_deformations(std::size_t bar_count, std::span<const brq_assembly::BarKinematics> bars,
                                      std::span<const brq_model::Load> loads, const BarMaps& maps) {
  ByPosition<std::vector<BarImposed>> out;
  for (const brq_model::Load& load : loads) {
    const auto bar = imposed_bar(load);
    if (!bar) continue;
    const auto pos = position_of(maps, *bar);
    if (!pos || *pos >= bar_count || *pos >= bars.size()) continue;
    if (auto imposed = imposed_on(bars[*pos], load)) out.at(*pos).push_back(std::move(*imposed));
  }
  return std::move(out).sorted();
}

bool has_local_bar_load(const brq_model::Load& load) {
  if (std::holds_alternative<ld::BarConcentrated>(load)) return true;
  const auto* linear = std::get_if<ld::BarLinear>(&load);
  return linear != nullptr && is_part_length(*linear);
}

BarMaps build_bar_maps(const brq_model::Model& model,
                       std::span<const brq_assembly::BarKinematics> bars) {
  BarMaps maps;
  maps.bar_position.reserve(model.bars.size());
  for (std::size_t b = 0; b < model.bars.size(); ++b) maps.bar_position[model.bars[b].id] = b;
  maps.frames.reserve(bars.size());
  for (const auto& bar : bars) maps.frames.push_back(bar.frame);
  return maps;
}

SpanLoads span_load_polynomials(std::size_t bar_count, std::span<const brq_assembly::BarKinematics> bars,
                                std::span<const brq_model::Load> loads, const BarMaps& maps) {
  ByPosition<SpanLoad> spans;
  for (const brq_model::Load& load : loads) {
    if (const auto* self = std::get_if<ld::SelfWeight>(&load)) {
      add_self_weight(spans, bar_count, bars, *self);
      continue;
    }
    std::int64_t bar_id = 0;
    if (const auto* l = std::get_if<ld::BarUniform>(&load)) bar_id = l->bar;
    else if (const auto* l = std::get_if<ld::BarLinear>(&load)) bar_id = l->bar;
    else if (const auto* l = std::get_if<ld::BarParabolic>(&load)) bar_id = l->bar;
    if (!has_span_polynomial(load)) continue;
    const auto pos = position_of(maps, bar_id);
    if (!pos || *pos >= bar_count) continue;
    const brq_elements::Mat3& frame = maps.frames[*pos];
    SpanLoad& span = spans.at(*pos);
    if (const auto* l = std::get_if<ld::BarUniform>(&load)) {
      add_to(span, 0, span_load_to_local(l->w, l->frame, frame));
    } else if (const auto* l = std::get_if<ld::BarLinear>(&load)) {
      const auto q1 = span_load_to_local(l->w1, l->frame, frame);
      const auto q2 = span_load_to_local(l->w2, l->frame, frame);
      add_to(span, 0, q1);
      add_to(span, 1, q2);
      add_to(span, 1, q1, -1.0);
    } else if (const auto* l = std::get_if<ld::BarParabolic>(&load)) {
      add_parabola(span, span_load_to_local(l->w0, l->frame, frame),
                   span_load_to_local(l->wmid, l->frame, frame),
                   span_load_to_local(l->w1, l->frame, frame));
    }
  }
  return std::move(spans).sorted();
}

LocalLoads bar_local_loads(std::size_t bar_count, std::span<const brq_model::Load> loads, const BarMaps& maps) {
  ByPosition<std::vector<BarLocalLoad>> out;
  for (const brq_model::Load& load : loads) {
    if (const auto* l = std::get_if<ld::BarConcentrated>(&load)) {
      const auto pos = position_of(maps, l->bar);
      if (!pos || *pos >= bar_count) continue;
      // Projection scales densities to the projected length; a point force keeps its magnitude.
      const brq_model::LoadFrame frame =
          l->frame == brq_model::LoadFrame::Projected ? brq_model::LoadFrame::Global : l->frame;
      out.at(*pos).push_back(BarPointLoad{l->at, span_load_to_local(l->force, frame, maps.frames[*pos])});
    } else if (const auto* l = std::get_if<ld::BarLinear>(&load); l && is_part_length(*l)) {
      const auto pos = position_of(maps, l->bar);
      if (!pos || *pos >= bar_count) continue;
      const auto& frame = maps.frames[*pos];
      out.at(*pos).push_back(BarPatchLoad{l->x1, l->x2, span_load_to_local(l->w1, l->frame, frame),
                                       span_load_to_local(l->w2, l->frame, frame)});
    }
  }
  return std::move(out).sorted();
}

}  // namespace brq_analysis
