// The tendons: per CABLE one list of Tendon objects, one per bar it runs along, with the trace's
// eccentricities at the bar's origin, mid-chord and extremity, and the force of its PREC steel.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "brq_elements/frame.hpp"
#include "brq_model/number_text.hpp"
#include "brq_st1/emit.hpp"

namespace brq_st1::emit {

using brq_model::fmt;

namespace {

double segment_y(const std::array<double, 3>& a, const std::array<double, 3>& b, double x) {
  return std::abs(b[0] - a[0]) < 1e-12 ? a[1] : a[1] + (x - a[0]) * (b[1] - a[1]) / (b[0] - a[0]);
}

}  // namespace

double trace_y(std::span<const std::array<double, 3>> points, double x) {
  if (points.empty()) return 0.0;
  if (x <= points.front()[0]) return points.front()[1];
  if (x >= points.back()[0]) return points.back()[1];
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const auto& a = points[i];
    const auto& b = points[i + 1];
    if (a[0] <= x && x <= b[0]) return segment_y(a, b, x);
  }
  return points.back()[1];
}

Trace::Trace(std::span<const std::array<double, 3>> points) : points_(points) {
  const auto finite = [](const auto& p) { return std::isfinite(p[0]); };
  const auto before = [](const auto& a, const auto& b) { return a[0] < b[0]; };
  ascending_ =
      std::all_of(points.begin(), points.end(), finite) && std::is_sorted(points.begin(), points.end(), before);
}

double Trace::operator()(double x) const {
  if (!ascending_ || std::isnan(x) || points_.empty()) return trace_y(points_, x);
  if (x <= points_.front()[0]) return points_.front()[1];
  if (x >= points_.back()[0]) return points_.back()[1];
  // The first point at or past x closes the first segment that holds x.
  const auto at = std::lower_bound(points_.begin(), points_.end(), x, [](const auto& p, double v) { return p[0] < v; });
  const auto i = static_cast<std::size_t>(at - points_.begin());
  return segment_y(points_[i - 1], points_[i], x);
}

namespace {

// Eccentricities along the bar's local y: the trace's height above the chord, projected on y.
// Absent when the bar has no usable local y in the trace's plane.
std::optional<std::array<double, 3>> local_eccentricities(const Trace& trace, const brq_model::Vec3& a,
                                                          const brq_model::Vec3& b, double beta) {
  brq_elements::BarFrame frame;
  try {
    frame = brq_elements::local_frame(a, b, beta);
  } catch (const brq_elements::ElemError&) {
    return std::nullopt;
  }
  const double y_y = frame.y[1];
  if (std::abs(y_y) < 1e-9) return std::nullopt;
  std::array<double, 3> e{};
  const double xs[3] = {a.x, (a.x + b.x) / 2.0, b.x};
  const double ys[3] = {a.y, (a.y + b.y) / 2.0, b.y};
  for (std::size_t k = 0; k < 3; ++k) {
    e[k] = y_y * (trace(xs[k]) - ys[k]);
    if (e[k] == 0.0) e[k] = 0.0;
  }
  return e;
}

}  // namespace

TendonLayout::TendonLayout(const brq_model::Model& m) {
  for (const auto& n : m.nodes) node_at_.try_emplace(n.id, &n);
  for (const auto& b : m.bars) bar_at_.try_emplace(b.id, &b);
}

std::vector<TendonLayout::Tendon> TendonLayout::of(const builder::CableDef& cable) const {
  const auto node = [&](brq_model::Id id) -> const brq_model::Node* {
    const auto it = node_at_.find(id);
    return it == node_at_.end() ? nullptr : it->second;
  };
  const Trace trace(cable.points);
  std::vector<Tendon> out;
  for (const auto id : cable.bars) {
    auto& t = out.emplace_back();
    const auto it = bar_at_.find(id);
    if (it == bar_at_.end()) {
      t.bar_missing = true;
      continue;
    }
    std::array<double, 3> e{};
    if (!cable.points.empty()) {
      const auto* bar = it->second;
      const auto* a = node(bar->n1);
      const auto* b = node(bar->n2);
      std::optional<std::array<double, 3>> local;
      if (a && b) local = local_eccentricities(trace, a->pos, b->pos, bar->beta);
      if (local) {
        e = *local;
      } else {
        t.as_traced = true;
        const double x_or = a ? a->pos.x : 0.0, x_ex = b ? b->pos.x : 0.0;
        e = {trace(x_or), trace((x_or + x_ex) / 2.0), trace(x_ex)};
      }
    }
    if (std::all_of(e.begin(), e.end(), [](double v) { return std::isfinite(v); })) t.e = e;
  }
  return out;
}

void emit_tendons(std::string& out, const builder::Deck& deck, const brq_model::Model& m) {
  if (deck.cable_defs.empty()) return;
  // The force of a cable is the TENSION of the first PREC with its number.
  std::unordered_map<std::int64_t, double> force_of;
  for (const auto& p : deck.prec_defs) force_of.try_emplace(p.number, p.tension.value_or(0.0));

  const TendonLayout layout(m);
  out += "tendons = {}\n";
  for (const auto& cable : deck.cable_defs) {
    const auto known = force_of.find(cable.prec);
    const double force = known == force_of.end() ? 0.0 : known->second;
    const auto tendons = layout.of(cable);
    std::string elements, missing;
    for (std::size_t k = 0; k < tendons.size(); ++k) {
      const auto id = cable.bars[k];
      const auto& t = tendons[k];
      if (t.bar_missing) {
        missing += (missing.empty() ? "" : ", ") + std::to_string(id);
        continue;
      }
      if (t.as_traced)
        out += fmt("# NOTE: CABLE {} bar {}: the trace gives no eccentricity along the bar's local y -- values as "
                   "traced.\n",
                   cable.number, id);
      if (!t.e) {
        out += fmt("# NOTE: CABLE {} bar {}: the trace's eccentricity passes the largest double -- its tendon is left "
                   "out.\n",
                   cable.number, id);
        continue;
      }
      if (!elements.empty()) elements += ", ";
      elements += fmt("brasquel.Tendon(bars[{}], {}, {}, {}, {})", id, py_num((*t.e)[0]), py_num((*t.e)[1]),
                      py_num((*t.e)[2]), py_num(force));
    }
    // A bar the model lacks would stop the script with a KeyError: its tendon is left out.
    if (!missing.empty())
      out += fmt("# NOTE: CABLE {} names bar(s) [{}] that the model does not have -- left out.\n", cable.number, missing);
    out += fmt("tendons[{}] = [{}]\n", cable.number, elements);
  }
  out += "\n";
}

}  // namespace brq_st1::emit
