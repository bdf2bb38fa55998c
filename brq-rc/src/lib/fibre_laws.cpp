// The section's laws evaluated through the ambient fibre laws they share: the parabola-rectangle
// plateau reaches slightly past eps_cu2, so that a fibre computed exactly at the ultimate strain
// keeps its plateau stress; a linear law is a bilinear law that never yields.
#include <cmath>
#include <limits>

#include "brq_fiber/ambient/ambient_law.hpp"
#include "brq_rc/state.hpp"

namespace brq_rc::state {

namespace {

namespace amb = brq_fiber::ambient;

constexpr double kPlateauWidening = 1.000000000001;

struct ToAmbient {
  amb::AmbientLaw operator()(const ParabolaRectangle& l) const {
    return amb::ParabolaRectangle{l.fcd, l.eps_c2, l.eps_cu2 * kPlateauWidening, l.n};
  }
  amb::AmbientLaw operator()(const Bilinear& l) const { return amb::Bilinear{l.e, l.fy, std::nullopt}; }
  amb::AmbientLaw operator()(const LinearElastic& l) const {
    return amb::Bilinear{l.e, std::numeric_limits<double>::infinity(), std::nullopt};
  }
};

amb::AmbientLaw ambient(const ConcreteLaw& law) { return std::visit(ToAmbient{}, law); }

}  // namespace

double fibre_stress(const ConcreteLaw& law, double eps) { return amb::stress(ambient(law), eps); }
double fibre_tangent(const ConcreteLaw& law, double eps) { return amb::tangent(ambient(law), eps); }
double sup_tangent(const ConcreteLaw& law) { return amb::tangent_sup(ambient(law)); }

std::vector<Fibre> fibre_list(const ConcreteSection& section, std::span<const Rebar> rebars) {
  std::vector<Fibre> fibres;
  fibres.reserve(section.fibres.size() + rebars.size());
  for (const ConcreteFibre& f : section.fibres) fibres.push_back({f.y, f.z, f.area, section.law});
  for (const Rebar& r : rebars) fibres.push_back({r.y, r.z, r.area, Bilinear{section.steel_e, r.fyk}});
  return fibres;
}

}  // namespace brq_rc::state
