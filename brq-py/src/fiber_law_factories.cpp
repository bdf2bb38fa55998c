// The module functions that build `AmbientLaw` objects; the engine constructors validate.
#include <optional>

#include "brq_fiber/ambient/ambient_law.hpp"
#include "brq_py/ambient_law.hpp"

namespace brasquel {

namespace {

using brq_fiber::ambient::AmbientLaw;

Ref wrap(AmbientLaw law) { return make_instance(ambient_law_class(), PyAmbientLaw{std::move(law)}); }

Ref parabola_rectangle(double fck, double fcd) { return wrap(AmbientLaw::ec2_parabola_rectangle(fck, fcd)); }
constexpr Method kParabolaRectangle{
    Sig{"fiber_law_ec2_parabola_rectangle", f64("fck"), f64("fcd")}, &parabola_rectangle,
    "EN 1992-1-1 parabola-rectangle concrete: the strains and exponent of Table 3.1 for `fck` (Pa),\n"
    "the plateau at `fcd` (Pa). No tension."};

Ref bilinear(double e, double fy, std::optional<double> eps_u) {
  return wrap(AmbientLaw::ec3_bilinear(e, fy, eps_u));
}
constexpr Method kBilinear{
    Sig{"fiber_law_ec3_bilinear", f64("e"), f64("fy"), opt_f64("eps_u")}, &bilinear,
    "Elastic-perfectly-plastic steel of modulus `e` and yield stress `fy`; `eps_u` bounds the\n"
    "admissible strain in both signs (none when omitted)."};

Ref tension_softening(double fcd, double eps_c2, double eps_cu2, double n, double e_ct, double ft, double gf,
                      double lc) {
  return wrap(AmbientLaw::concrete_tension_softening(fcd, eps_c2, eps_cu2, n, e_ct, ft, gf, lc));
}
constexpr Method kTensionSoftening{
    Sig{"fiber_law_tension_softening", f64("fcd"), f64("eps_c2"), f64("eps_cu2"), f64("n"), f64("e_ct"),
        f64("ft"), f64("gf"), f64("lc")},
    &tension_softening,
    "Parabola-rectangle compression with a linear tension branch of modulus `e_ct` up to `ft`, then\n"
    "linear softening regularised by the fracture energy `gf` (N/m) over the length `lc` (m)."};

Ref strain_hardening(double e, double fy, double k, double eps_uk, double eps_ud) {
  return wrap(AmbientLaw::ec2_strain_hardening(e, fy, k, eps_uk, eps_ud));
}
constexpr Method kStrainHardening{
    Sig{"fiber_law_ec2_strain_hardening", f64("e"), f64("fy"), f64("k"), f64("eps_uk"), f64("eps_ud")},
    &strain_hardening,
    "EN 1992-1-1 reinforcement with an inclined top branch: hardening ratio `k` = f_t/f_y reached at\n"
    "`eps_uk`, admissible strain `eps_ud`."};

Ref sargin(double fcm, double ecm, double eps_c1, double eps_cu1) {
  return wrap(AmbientLaw::ec2_sargin(fcm, ecm, eps_c1, eps_cu1));
}
constexpr Method kSargin{
    Sig{"fiber_law_ec2_sargin", f64("fcm"), f64("ecm"), f64("eps_c1"), f64("eps_cu1")}, &sargin,
    "EN 1992-1-1 Expression (3.14) concrete for structural analysis, plasticity number\n"
    "k = 1.05*ecm*eps_c1/fcm. A law whose denominator vanishes before `eps_cu1` is refused."};

}  // namespace

PyMethodDef* fiber_law_ec2_parabola_rectangle_function() { return function_def<kParabolaRectangle>(); }
PyMethodDef* fiber_law_ec3_bilinear_function() { return function_def<kBilinear>(); }
PyMethodDef* fiber_law_tension_softening_function() { return function_def<kTensionSoftening>(); }
PyMethodDef* fiber_law_ec2_strain_hardening_function() { return function_def<kStrainHardening>(); }
PyMethodDef* fiber_law_ec2_sargin_function() { return function_def<kSargin>(); }

}  // namespace brasquel
