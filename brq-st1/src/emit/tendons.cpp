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

double trace_y(std::span<const std::array<double, 3>> points, double x) {
  if (points.empty()) return 0.0;
  if (x <= points.front()[0]) return points.front()[1];
  if (x >= points.back()[0]) return points.back()[1];
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const auto& a = points[i];
    const auto& b = points[i + 1];
    if (a[0] <= x && x <= b[0]) return std::abs(b[0] - a[0]) < 1e-12 ? a[1] : a[1] + (x - a[0]) * (b[1] - a[1]) / (b[0] - a[0]);
  }
  return points.back()[1];
}

namespace {

double tendon_force(const builder::Deck& deck, std::int64_t prec) {
  for (const auto& p : deck.prec_defs)
    if (p.number == prec) return p.tension.value_or(0.0);
  return 0.0;
}

// Eccentricities along the bar's local y: the trace's height above the chord, projected on y.
// Absent when the bar has no usable local y in the trace's plane.
std::optional<std::array<double, 3>> local_eccentricities(std::span<const std::array<double, 3>> points,
                                                          const brq_model::Vec3& a, const brq_model::Vec3& b,
                                                          double beta) {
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
    e[k] = y_y * (trace_y(points, xs[k]) - ys[k]);
    if (e[k] == 0.0) e[k] = 0.0;
  }
  return e;
}

}  // namespace

void emit_tendons(std::string& out, const builder::Deck& deck, const brq_model::Model& m) {
  if (deck.cable_defs.empty()) return;
  std::unordered_map<brq_model::Id, const brq_model::Node*> node_at;
  for (const auto& n : m.nodes) node_at.try_emplace(n.id, &n);
  std::unordered_map<brq_model::Id, const brq_model::Bar*> bar_at;
  for (const auto& b : m.bars) bar_at.try_emplace(b.id, &b);
  const auto node = [&](brq_model::Id id) -> const brq_model::Node* {
    const auto it = node_at.find(id);
    return it == node_at.end() ? nullptr : it->second;
  };

  out += "tendons = {}\n";
  for (const auto& cable : deck.cable_defs) {
    const double force = tendon_force(deck, cable.prec);
    std::string elements;
    for (const auto id : cable.bars) {
      std::array<double, 3> e{};
      if (!cable.points.empty()) {
        const auto it = bar_at.find(id);
        const auto* bar = it == bar_at.end() ? nullptr : it->second;
        const auto* a = bar ? node(bar->n1) : nullptr;
        const auto* b = bar ? node(bar->n2) : nullptr;
        std::optional<std::array<double, 3>> local;
        if (a && b) local = local_eccentricities(cable.points, a->pos, b->pos, bar->beta);
        if (local) {
          e = *local;
        } else {
          out += fmt("# NOTE: CABLE {} bar {}: the trace gives no eccentricity along the bar's local y -- values as "
                     "traced.\n",
                     cable.number, id);
          const double x_or = a ? a->pos.x : 0.0, x_ex = b ? b->pos.x : 0.0;
          e = {trace_y(cable.points, x_or), trace_y(cable.points, (x_or + x_ex) / 2.0), trace_y(cable.points, x_ex)};
        }
      }
      if (!elements.empty()) elements += ", ";
      elements += fmt("brasquel.Tendon(bars[{}], {}, {}, {}, {})", id, py_num(e[0]), py_num(e[1]), py_num(e[2]),
                      py_num(force));
    }
    out += fmt("tendons[{}] = [{}]\n", cable.number, elements);
  }
  out += "\n";
}

}  // namespace brq_st1::emit
