// What the internal forces of the material-NL system are known to: how far the element and station
// iterations stopped from their targets, and rounding.
#include <cmath>
#include <limits>

#include "nl_system.hpp"

namespace brq_fiber::matnl {

namespace {

constexpr double kSumRounding = 8.0 * std::numeric_limits<double>::epsilon();

// How far the basic forces q of one fibre bar may lie from those that meet its deformations v
// exactly. The deformations its stations integrate to miss v by δv, which leaves K·δv in q; each
// station's resultants miss the forces that q puts there by δs, which q carries too; and q itself
// carries rounding. What the iterations reached, not what their stopping rules allow: a stiff member
// stops far inside its tolerances, and the allowance would excuse loads a mechanism cannot carry.
frame::Vector6 basic_force_bounds(const FiberPart& part, const frame::FrameEval& eval, const frame::Vector6& v) {
  const frame::Vector6& q = eval.q;
  const std::vector<frame::Station>& stations = part.element.stations();
  std::array<double, 3> missed{};  // Σ |δN|, |δMz|, |δMy| over the stations (engine convention)
  for (std::size_t i = 0; i < stations.size() && i < eval.stations.size(); ++i) {
    const double xi = stations[i].xi;
    const double mz = (xi - 1.0) * q[2] + xi * q[3], my = (xi - 1.0) * q[4] + xi * q[5];
    const engine::Resultants& s = eval.stations[i].s;
    missed[0] += std::abs(q[0] - s.n);
    missed[1] += std::abs(-mz - s.mz);
    missed[2] += std::abs(my - s.my);
  }
  const frame::Vector6 from_stations{missed[0], 0.0, missed[1], missed[1], missed[2], missed[2]};
  frame::Vector6 bound{};
  for (std::size_t i = 0; i < 6; ++i) {
    double from_element = 0.0;
    for (std::size_t j = 0; j < 6; ++j) from_element += std::abs(eval.k[i][j]) * std::abs(v[j] - eval.v[j]);
    bound[i] = from_element + from_stations[i] + kSumRounding * std::abs(q[i]);
  }
  return bound;
}

// |Rᵀ|·|Γᵀ|·bound: the global end-force bounds of basic-force bounds.
std::array<double, 12> end_force_bounds(const FiberPart& part, const frame::Vector6& bound) {
  std::array<double, 12> local{};
  for (std::size_t i = 0; i < 6; ++i) {
    frame::Vector6 one{};
    one[i] = bound[i];
    const std::array<double, 12> f = frame::local_end_forces(one, part.element.length());
    for (std::size_t c = 0; c < 12; ++c) local[c] += std::abs(f[c]);
  }
  brq_elements::Mat3 abs_r{};
  for (std::size_t k = 0; k < 9; ++k) abs_r[k] = std::abs(part.r[k]);
  return turned(abs_r, local, Turn::ToGlobal);
}

}  // namespace

std::vector<double> NlSystem::force_precision(std::span<const double> u, const Evals& evals) const {
  const std::vector<double> d_full = full_displacements(u);
  std::vector<double> bound(dofs.n_full(), 0.0);
  for (std::size_t e = 0; e < elems.size(); ++e) {
    const DriverElem& el = elems[e];
    std::array<double, 12> d{}, b{};
    for (std::size_t a = 0; a < 12; ++a) d[a] = d_full[el.full[a]];
    if (el.fiber) {
      const FiberPart& part = *el.fiber;
      // The deformations the element was evaluated at, formed as the evaluation forms them.
      const frame::Vector6 v = frame::basic_deformations(turned(part.r, d, Turn::ToLocal), part.element.length());
      b = end_force_bounds(part, basic_force_bounds(part, *evals[e], v));
    } else {
      for (std::size_t a = 0; a < 12; ++a) {
        double terms = 0.0;
        for (std::size_t c = 0; c < 12; ++c) terms += std::abs(el.k_global[12 * a + c] * d[c]);
        b[a] = kSumRounding * terms;
      }
    }
    for (std::size_t a = 0; a < 12; ++a) bound[el.full[a]] += b[a];
  }
  std::vector<double> out(dofs.n_free, 0.0);
  for (std::size_t p = 0; p < bound.size(); ++p) {
    if (const auto eq = dofs.equation(p)) out[*eq] = std::isfinite(bound[p]) ? bound[p] : std::numeric_limits<double>::quiet_NaN();
  }
  return out;
}

FloorVerdict NlSystem::floor_verdict(std::span<const double> u, const Evals& evals, const Balance& at) const {
  // A non-finite entry makes the norm NaN; it may meet a tolerance made infinite by the same force.
  if (std::isnan(at.norm)) return {false, at.tolerance};
  const std::vector<double> floor = force_precision(u, evals);
  FloorVerdict out{true, at.tolerance};
  double worst = 0.0;
  for (std::size_t i = 0; i < at.residual.size(); ++i) {
    const double r = std::abs(at.residual[i]);
    const double weighted = row_weight[i] * r;
    if (weighted <= at.tolerance || r <= floor[i]) continue;
    out.within = false;
    if (weighted > worst) {
      worst = weighted;
      out.tolerance = std::fmax(at.tolerance, row_weight[i] * floor[i]);
    }
  }
  return out;
}

}  // namespace brq_fiber::matnl
