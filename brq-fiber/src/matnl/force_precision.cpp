// What the internal forces of the material-NL system are known to: the stopping tolerances of the
// element and station iterations, and rounding.
#include <cmath>
#include <limits>

#include "nl_system.hpp"

namespace brq_fiber::matnl {

namespace {

constexpr double kSumRounding = 8.0 * std::numeric_limits<double>::epsilon();

// Bounds on the errors of the basic forces q of one fibre bar: the element stops once every
// deformation is within tol·max(|v_j|, eps_ref) (eps_ref·l for the elongation) of its target, which
// leaves Σ_j |K_ij|·tol·scale_j in q_i; each station stops once its resultants are within tol of
// max(|s|, its section floor); and q itself carries rounding.
frame::Vector6 basic_force_bounds(const FiberPart& part, const frame::FrameEval& eval, const frame::Vector6& v,
                                  const frame::FrameSolveOptions& options) {
  const engine::SectionSolveOptions& el = options.element;
  const double l = part.element.length();
  frame::Vector6 scale{};
  scale[0] = std::fmax(std::abs(v[0]), el.eps_ref * l);
  for (std::size_t j = 1; j < 6; ++j) scale[j] = std::fmax(std::abs(v[j]), el.eps_ref);
  const frame::Vector6& q = eval.q;
  const std::array<double, 3>& floors = part.section_floors;
  const double mz = std::fmax(std::abs(q[2]), std::abs(q[3])), my = std::fmax(std::abs(q[4]), std::abs(q[5]));
  const frame::Vector6 station{std::fmax(std::abs(q[0]), floors[0]), 0.0, std::fmax(mz, floors[1]),
                               std::fmax(mz, floors[1]), std::fmax(my, floors[2]), std::fmax(my, floors[2])};
  frame::Vector6 bound{};
  for (std::size_t i = 0; i < 6; ++i) {
    double from_element = 0.0;
    for (std::size_t j = 0; j < 6; ++j) from_element += std::abs(eval.k[i][j]) * scale[j];
    bound[i] = el.tol_rel * from_element + options.section.tol_rel * station[i] + kSumRounding * std::abs(q[i]);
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

double NlSystem::force_precision(std::span<const double> u, const Evals& evals) const {
  const std::vector<double> d_full = full_displacements(u);
  std::vector<double> bound(dofs.n_full(), 0.0);
  for (std::size_t e = 0; e < elems.size(); ++e) {
    const DriverElem& el = elems[e];
    std::array<double, 12> d{}, b{};
    for (std::size_t a = 0; a < 12; ++a) d[a] = d_full[el.full[a]];
    if (el.fiber) {
      const FiberPart& part = *el.fiber;
      const frame::Vector6 v = frame::basic_deformations(turned(part.r, d, Turn::ToLocal), part.element.length());
      b = end_force_bounds(part, basic_force_bounds(part, *evals[e], v, frame_options));
    } else {
      for (std::size_t a = 0; a < 12; ++a) {
        double terms = 0.0;
        for (std::size_t c = 0; c < 12; ++c) terms += std::abs(el.k_global[12 * a + c] * d[c]);
        b[a] = kSumRounding * terms;
      }
    }
    for (std::size_t a = 0; a < 12; ++a) bound[el.full[a]] += b[a];
  }
  double largest = 0.0;
  for (std::size_t p = 0; p < bound.size(); ++p) {
    if (!dofs.equation(p)) continue;
    if (!std::isfinite(bound[p])) return std::numeric_limits<double>::quiet_NaN();
    largest = std::fmax(largest, bound[p]);
  }
  return largest;
}

}  // namespace brq_fiber::matnl
