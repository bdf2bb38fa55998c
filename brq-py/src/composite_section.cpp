// `CompositeSection`: a heated section condensed into modulus-weighted rigidities and thermal
// resultants, with the plane-section relations of the result.
#include <array>
#include <vector>

#include "brq_py/fire.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_fiber::section::CompositeFiber;
using brq_fiber::section::CompositeSection;

CompositeSection integrate(const std::vector<std::array<double, 5>>& fibers) {
  std::vector<CompositeFiber> records;
  records.reserve(fibers.size());
  for (const auto& [y, z, area, e, eps] : fibers) records.push_back({y, z, area, e, eps});
  return CompositeSection::integrate(records);
}

Ref as_tuple(const CompositeSection& s) {
  return values::f64_tuple(std::array<double, 10>{s.es, s.n_th, s.yc, s.zc, s.ei_zz, s.ei_yz, s.ei_yy, s.m_th_z,
                                                  s.m_th_y, s.beta});
}

Ref section(const std::vector<std::array<double, 5>>& fibers) {
  return make_instance(composite_section_class(), integrate(fibers));
}
constexpr Method kSection{Sig{"composite_section", arg("fibers", convert::f64_tuple_list<5>)}, &section,
                          "Integrates fibres (y, z, area, E, eps_thermal) into a CompositeSection."};

Ref section_tuple(const std::vector<std::array<double, 5>>& fibers) { return as_tuple(integrate(fibers)); }
constexpr Method kSectionTuple{
    Sig{"composite_section_integrate", arg("fibers", convert::f64_tuple_list<5>)}, &section_tuple,
    "Integrates fibres (y, z, area, E, eps_thermal) into the 10-tuple\n"
    "(ES, N_th, yc, zc, EI_zz, EI_yz, EI_yy, M_th_z, M_th_y, beta)."};

Ref from_mesh(const Borrowed<brq_fiber::mesh::FiberMesh>& mesh,
              const Borrowed<brq_fiber::material::FireMaterial>& material, const std::vector<double>& temps_c) {
  return make_instance(composite_section_class(), CompositeSection::from_mesh(*mesh, *material, temps_c));
}
constexpr Method kFromMesh{
    Sig{"composite_section_from_mesh", instance<brq_fiber::mesh::FiberMesh, fiber_mesh_class>("mesh"),
        instance<brq_fiber::material::FireMaterial, fire_material_class>("material"),
        arg("temps_c", convert::f64_list)},
    &from_mesh, "The hot section of a concrete mesh, one temperature (degC) per fibre."};

Ref angle(double ei_zz, double ei_yz, double ei_yy) {
  return values::f64(brq_fiber::section::principal_axis_angle(ei_zz, ei_yz, ei_yy));
}
constexpr Method kAngle{Sig{"principal_axis_angle", f64("ei_zz"), f64("ei_yz"), f64("ei_yy")}, &angle,
                        "0 when ei_yz is 0, else 0.5 atan(2 ei_yz / (ei_yy - ei_zz)), in radians."};

Ref strain(const CompositeSection& s, double y, double z, double eps_xx, double theta_y, double theta_z) {
  return values::f64((eps_xx + theta_y * (z - s.zc)) + theta_z * (y - s.yc));
}
constexpr Method kStrain{
    Sig{"strain", f64("y"), f64("z"), f64("eps_xx"), f64("theta_y"), f64("theta_z")}, &strain,
    "Total strain at (y, z) of the plane eps_xx + theta_y (z - zc) + theta_z (y - yc)."};

Ref normal_force(const CompositeSection& s, double eps_xx) { return values::f64(s.es * eps_xx - s.n_th); }
constexpr Method kNormalForce{Sig{"normal_force", f64("eps_xx")}, &normal_force, "ES eps_xx - N_th."};

Ref moment_z(const CompositeSection& s, double theta_y, double theta_z) {
  return values::f64(s.ei_zz * theta_z + s.ei_yz * theta_y - s.m_th_z);
}
constexpr Method kMomentZ{Sig{"moment_z", f64("theta_y"), f64("theta_z")}, &moment_z,
                          "EI_zz theta_z + EI_yz theta_y - M_th_z."};

Ref moment_y(const CompositeSection& s, double theta_y, double theta_z) {
  return values::f64(s.ei_yy * theta_y + s.ei_yz * theta_z - s.m_th_y);
}
constexpr Method kMomentY{Sig{"moment_y", f64("theta_y"), f64("theta_z")}, &moment_y,
                          "EI_yy theta_y + EI_yz theta_z - M_th_y."};

constexpr Method kAsTuple{Sig{"as_tuple"}, &as_tuple,
                          "(ES, N_th, yc, zc, EI_zz, EI_yz, EI_yy, M_th_z, M_th_y, beta)."};

template <double CompositeSection::*Field>
Ref field(const CompositeSection& s) {
  return values::f64(s.*Field);
}

ClassSpec section_spec() {
  using S = CompositeSection;
  return {.name = "CompositeSection",
          .doc = "A heated section as an elastic section (`brasquel.CompositeSection`): modulus-weighted\n"
                 "rigidities about the modulus-weighted centroid and the thermal resultants.",
          .methods = {reader<S, kStrain>(), reader<S, kNormalForce>(), reader<S, kMomentZ>(), reader<S, kMomentY>(),
                      reader<S, kAsTuple>()},
          .getters = {property<S, field<&S::es>>("es", "Axial rigidity ES."),
                      property<S, field<&S::n_th>>("n_th", "Thermal axial force N_th."),
                      property<S, field<&S::yc>>("yc", "Local y of the modulus-weighted centroid."),
                      property<S, field<&S::zc>>("zc", "Local z of the modulus-weighted centroid."),
                      property<S, field<&S::ei_zz>>("ei_zz", "Bending rigidity about local z."),
                      property<S, field<&S::ei_yz>>("ei_yz", "Product rigidity."),
                      property<S, field<&S::ei_yy>>("ei_yy", "Bending rigidity about local y."),
                      property<S, field<&S::m_th_z>>("m_th_z", "Thermal moment about local z."),
                      property<S, field<&S::m_th_y>>("m_th_y", "Thermal moment about local y."),
                      property<S, field<&S::beta>>("beta", "Principal-axis angle, radians.")}};
}

}  // namespace

ClassDef& composite_section_class() { return class_def<CompositeSection, section_spec>(); }
PyMethodDef* composite_section_integrate_function() { return function_def<kSectionTuple>(); }
PyMethodDef* composite_section_function() { return function_def<kSection>(); }
PyMethodDef* principal_axis_angle_function() { return function_def<kAngle>(); }
PyMethodDef* composite_section_from_mesh_function() { return function_def<kFromMesh>(); }

}  // namespace brasquel
