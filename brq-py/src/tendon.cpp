// The `Tendon` class: a parabolic tendon given by three eccentricities and its force.
#include "brq_py/prestress.hpp"

namespace brasquel {

double PyTendon::balancing_udl(double length) const {
  if (!(length > 0.0)) return 0.0;
  const double sag = e_mid - (e_start + e_end) * 0.5;
  return -8.0 * force * sag / (length * length);
}

namespace {

constexpr Signature kTendonNew{
    "Tendon", {req("bar"), req("e_start"), req("e_mid"), req("e_end"), req("force")}};

PyTendon make_tendon(const Args& a) {
  PyTendon tendon;
  tendon.bar = a.i64(0);
  tendon.e_start = a.f64(1);
  tendon.e_mid = a.f64(2);
  tendon.e_end = a.f64(3);
  tendon.force = a.f64(4);
  return tendon;
}

constexpr Signature kBalancingUdl{"balancing_udl", {req("length")}};
Ref balancing_udl(Box<PyTendon>& self, const Args& a) {
  SharedAccess access(self.flag);
  const double length = a.f64(0);
  return checked(PyFloat_FromDouble(self.value.balancing_udl(length)));
}

PyMethodDef* tendon_methods() {
  static PyMethodDef table[] = {
      method<PyTendon, balancing_udl, kBalancingUdl>(
          "Load-balancing uniform load along local +y, `-8 P sag / length^2` (0 when\n"
          "`length <= 0`)."),
      PyMethodDef{nullptr, nullptr, 0, nullptr},
  };
  return table;
}

void describe_tendon(std::vector<PyType_Slot>& slots, PyType_Spec& spec) {
  describe_box<PyTendon>(
      slots, spec,
      make_doc(kTendonNew,
               "A parabolic prestressing tendon over one bar (`brasquel.Tendon`): eccentricities\n"
               "along the bar's local +y at the origin, mid-span and extremity, and the effective\n"
               "force.",
               false));
  spec.flags &= ~static_cast<unsigned int>(Py_TPFLAGS_DISALLOW_INSTANTIATION);
  slots.push_back(
      {Py_tp_new, reinterpret_cast<void*>(&constructor<PyTendon, make_tendon, kTendonNew>)});
  slots.push_back({Py_tp_methods, tendon_methods()});
}

}  // namespace

ClassDef& tendon_class() {
  static ClassDef def{"Tendon", false, &describe_tendon};
  return def;
}

}  // namespace brasquel
