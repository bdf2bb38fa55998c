// The section builder: law checks, the rectangle grid, and the checks on the assembled section.
#include "brq_rc/rc_section.hpp"

#include <algorithm>
#include <cmath>

#include "brq_rc/rc_error.hpp"
#include "brq_rc/state.hpp"
#include "law_checks.hpp"

namespace brq_rc {

// validate_law throws before any assignment, so a rejected law leaves the previous law and steel_e
// in place; steel_e itself is not checked here.
void RcSection::set_law(const ConcreteLaw& law, double steel_e) {
  state::validate_law(law);
  law_ = law;
  steel_e_ = steel_e;
}

void RcSection::set_concrete(double fcd, double eps_c2, double eps_cu2, double n, double steel_e) {
  set_law(ParabolaRectangle{fcd, eps_c2, eps_cu2, n}, steel_e);
}
void RcSection::set_concrete_bilinear(double e, double fy, double steel_e) { set_law(Bilinear{e, fy}, steel_e); }
void RcSection::set_concrete_linear_elastic(double e, double steel_e) { set_law(LinearElastic{e}, steel_e); }

void RcSection::set_concrete_rectangle(double b, double h, std::uint64_t ny, std::uint64_t nz) {
  // ny * nz > limit, without forming the product (it wraps in 64 bits).
  if (nz != 0 && ny > kMaxFibres / nz) throw RcError(RcError::GridTooLarge{ny, nz});
  // The fibres are cleared only after the size check, so an oversized grid keeps the old fibres. A
  // zero ny or nz leaves an empty grid.
  fibres_.clear();
  // Fibres sit at cell centres; b = 0.3 with ny = 3 gives dy = 0.1 and y = -0.1, 0, 0.1.
  const double dy = b / static_cast<double>(ny), dz = h / static_cast<double>(nz);
  for (std::uint64_t i = 0; i < ny; ++i)
    for (std::uint64_t k = 0; k < nz; ++k)
      fibres_.push_back({dy * (static_cast<double>(i) + 0.5) - b * 0.5, dz * (static_cast<double>(k) + 0.5) - h * 0.5,
                         dy * dz});
}

ConcreteSection RcSection::section() const {
  // Checked at every query, and each call copies the law and fibres into a new section.
  if (!law_) throw RcError(std::string("call set_concrete(...) before computing the section capacity"));
  return {*law_, fibres_, steel_e_};
}

SectionState RcSection::solve_state(const SectionAction& action) const {
  return state::solve_state(section(), rebars_, action);
}

SectionAction RcSection::capacity(const SectionAction& direction) const {
  return capacity::ultimate_capacity(section(), rebars_, direction);
}

// Going through verdict gives the utilization the same checks and exceptions.
double RcSection::utilization(const SectionAction& action) const { return verdict(action).value; }

Verdict RcSection::verdict(const SectionAction& action) const {
  const capacity::Justification j = capacity::justify_uls(section(), rebars_, action);
  return {j.failed ? "NOT OK" : "OK", j.label, j.value, j.unit, j.margin, j.citation};
}

double RcSection::min_steel(double fctm, double fyk) const {
  // section() runs first, so a missing law is reported before the fctm and fyk checks.
  const ConcreteSection s = section();
  require_positive(fctm, "fctm");
  require_positive(fyk, "fyk");
  double area = 0.0;
  for (std::size_t i = 0; i < s.fibres.size(); ++i) {
    // A non-finite or negative area throws MalformedFibre with the fibre's index.
    if (!(std::isfinite(s.fibres[i].area) && s.fibres[i].area >= 0.0))
      throw RcError(RcError::MalformedFibre{i, "negative area"});
    area += s.fibres[i].area;
  }
  // No fibres, or a total area of zero, throws NoBracket.
  if (s.fibres.empty() || !(area > 0.0)) throw RcError(RcError::NoBracket{});
  // fctm = 2.9 and fyk = 500 give 0.26*2.9/500 = 0.001508, above 0.0013, so an area of 0.15 needs
  // about 2.26e-4.
  return std::max(0.26 * fctm / fyk, 0.0013) * area;
}

}  // namespace brq_rc
