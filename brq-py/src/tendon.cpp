// The `Tendon` class: a parabolic tendon given by three eccentricities and its force.
#include "brq_py/prestress.hpp"
#include "py_values.hpp"

namespace brasquel {

double PyTendon::balancing_udl(double length) const {
  if (!(length > 0.0)) return 0.0;
  const double sag = e_mid - (e_start + e_end) * 0.5;
  return -8.0 * force * sag / (length * length);
}

namespace {

PyTendon make_tendon(std::int64_t bar, double e_start, double e_mid, double e_end, double force) {
  return PyTendon{bar, e_start, e_mid, e_end, force};
}
constexpr Method kTendonNew{
    Sig{"Tendon", i64("bar"), f64("e_start"), f64("e_mid"), f64("e_end"), f64("force")},
    &make_tendon};

Ref balancing_udl(const PyTendon& self, double length) {
  return values::f64(self.balancing_udl(length));
}
constexpr Method kBalancingUdl{
    Sig{"balancing_udl", f64("length")}, &balancing_udl,
    "Load-balancing uniform load along local +y, `-8 P sag / length^2` (0 when\n"
    "`length <= 0`)."};

ClassSpec tendon_spec() {
  return {.name = "Tendon",
          .doc = "A parabolic prestressing tendon over one bar (`brasquel.Tendon`): eccentricities\n"
                 "along the bar's local +y at the origin, mid-span and extremity, and the effective\n"
                 "force.",
          .init = constructor<PyTendon, kTendonNew>(),
          .methods = {reader<PyTendon, kBalancingUdl>()}};
}

}  // namespace

ClassDef& tendon_class() { return class_def<PyTendon, tendon_spec>(); }

}  // namespace brasquel
