// Input checks shared by the section-state solve and the capacity search, in their fixed order.
#include <cmath>

#include "brq_rc/rc_error.hpp"
#include "brq_rc/state.hpp"
#include "law_checks.hpp"

namespace brq_rc {
// Written as a negated test, so anything that is not both finite and positive is refused, NaN and
// infinities included.
void require_positive(double value, const char* name) {
  if (!(std::isfinite(value) && value > 0.0)) throw RcError(RcError::LawParameter{name});
}
}  // namespace brq_rc

namespace brq_rc::state {

namespace {

struct CheckLaw {
  void operator()(const ParabolaRectangle& l) const {
    require_positive(l.fcd, "fcd");
    require_positive(l.eps_c2, "eps_c2");
    require_positive(l.eps_cu2, "eps_cu2");
    require_positive(l.n, "n");
    // Equal strains are accepted. An eps_c2 above eps_cu2 is reported under eps_cu2's name, so
    // 0.004 with 0.0035 gives the eps_cu2 message.
    if (l.eps_c2 > l.eps_cu2) throw RcError(RcError::LawParameter{"eps_cu2"});
  }
  void operator()(const Bilinear& l) const {
    require_positive(l.e, "e");
    require_positive(l.fy, "fy");
  }
  void operator()(const LinearElastic& l) const { require_positive(l.e, "e"); }
};

}  // namespace

// Runs the CheckLaw overload for whichever law the variant holds. Each overload checks its
// parameters in a fixed order and throws at the first failure.
void validate_law(const ConcreteLaw& law) { std::visit(CheckLaw{}, law); }

// Throws at the first problem in this order: action N, My, Mz; the law; steel_e; each concrete
// fibre; each rebar. The tests rely on this order to decide which message wins.
void validate(const ConcreteSection& section, std::span<const Rebar> rebars, const SectionAction& action) {
  const std::pair<double, const char*> components[] = {{action.n, "N"}, {action.my, "My"}, {action.mz, "Mz"}};
  for (const auto& [value, name] : components)
    if (!std::isfinite(value)) throw RcError(RcError::NonFiniteAction{name});
  validate_law(section.law);
  require_positive(section.steel_e, "steel_e");
  for (std::size_t i = 0; i < section.fibres.size(); ++i) {
    const ConcreteFibre& f = section.fibres[i];
    if (!std::isfinite(f.y) || !std::isfinite(f.z) || !std::isfinite(f.area))
      throw RcError(RcError::MalformedFibre{i, "non-finite"});
    // A zero-area fibre passes; only a negative area is refused.
    if (f.area < 0.0) throw RcError(RcError::MalformedFibre{i, "negative area"});
  }
  for (std::size_t i = 0; i < rebars.size(); ++i) {
    const Rebar& r = rebars[i];
    // Unlike RebarLayout::properties, this names no field: any non-finite rebar value reports
    // "rebar".
    if (!std::isfinite(r.y) || !std::isfinite(r.z) || !std::isfinite(r.area) || !std::isfinite(r.fyk))
      throw RcError(RcError::NonFiniteRebar{"rebar"});
    if (r.area <= 0.0) throw RcError(RcError::RebarArea{i});
    if (r.fyk <= 0.0) throw RcError(RcError::RebarFyk{i});
  }
}

}  // namespace brq_rc::state
