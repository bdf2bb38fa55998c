// Load records from the converted arguments of the load methods.
#include "brq_py/load_args.hpp"

namespace brasquel::load_args {

namespace {

namespace load = brq_model::load;
using brq_model::LoadFrame;

// `projected` wins over `local`.
LoadFrame frame_of(bool local, bool projected) {
  if (projected) return LoadFrame::Projected;
  return local ? LoadFrame::Local : LoadFrame::Global;
}

}  // namespace

Load nodal_force(int64_t node, double fx, double fy, double fz, double mx, double my, double mz) {
  return load::NodalForce{node, {fx, fy, fz, mx, my, mz}};
}

Load bar_uniform(int64_t bar, double wx, double wy, double wz, bool local, bool projected) {
  return load::BarUniform{bar, frame_of(local, projected), {wx, wy, wz}};
}

Load thermal(int64_t bar, double dt, double gy, double gz) {
  return load::Thermal{bar, dt, gy, gz};
}

Load tendon_loads(const Borrowed<PyTendon>& tendon, double length) {
  // The balancing load only: no anchor axial force, end moments or anchor kicks.
  return load::BarUniform{tendon->bar, LoadFrame::Local,
                          {0.0, tendon->balancing_udl(length), 0.0}};
}

std::vector<Load> cable_trace_loads(const Borrowed<PyCableTrace>& trace, double length) {
  // Deviation forces sit at the vertices' own abscissae x / length, x measured from the bar's
  // origin: a trace that starts inside the bar keeps its forces where they act.
  return trace->trace.equivalent_loads(length);
}

Load self_weight(double gx, double gy, double gz) { return load::SelfWeight{{gx, gy, gz}}; }

Load bar_concentrated(int64_t bar, double at, double fx, double fy, double fz, bool local,
                      bool projected) {
  return load::BarConcentrated{
      .bar = bar, .frame = frame_of(local, projected), .at = at, .force = {fx, fy, fz}};
}

Load bar_linear(int64_t bar, double wx1, double wy1, double wz1, double wx2, double wy2,
                double wz2, bool local, bool projected, double x1, double x2) {
  return load::BarLinear{.bar = bar,
                         .frame = frame_of(local, projected),
                         .w1 = {wx1, wy1, wz1},
                         .w2 = {wx2, wy2, wz2},
                         .x1 = x1,
                         .x2 = x2};
}

Load bar_parabolic(int64_t bar, double wx0, double wy0, double wz0, double wxm, double wym,
                   double wzm, double wx1, double wy1, double wz1, bool local, bool projected) {
  return load::BarParabolic{.bar = bar,
                            .frame = frame_of(local, projected),
                            .w0 = {wx0, wy0, wz0},
                            .wmid = {wxm, wym, wzm},
                            .w1 = {wx1, wy1, wz1}};
}

Load imposed_strain(int64_t bar, double eps_x, double kappa_x, double kappa_y, double kappa_z) {
  return load::ImposedStrain{
      .bar = bar, .eps_x = eps_x, .kappa_x = kappa_x, .kappa_y = kappa_y, .kappa_z = kappa_z};
}

Load imposed_strain_linear(int64_t bar, double x1, double x2, const brq_model::F4& e1,
                           const brq_model::F4& e2) {
  return load::ImposedStrainLinear{.bar = bar, .x1 = x1, .x2 = x2, .e1 = e1, .e2 = e2};
}

Load imposed_strain_parabolic(int64_t bar, const brq_model::F4& e0, const brq_model::F4& emid,
                              const brq_model::F4& e1) {
  return load::ImposedStrainParabolic{.bar = bar, .e0 = e0, .emid = emid, .e1 = e1};
}

Load dislocation(int64_t bar, double at, const brq_model::F4& jump) {
  return load::Dislocation{bar, at, jump};
}

Load shear_dislocation(int64_t bar, double at, double vy, double vz) {
  return load::ShearDislocation{.bar = bar, .at = at, .vy = vy, .vz = vz};
}

Load support_disp(int64_t node, OptF dx, OptF dy, OptF dz, OptF rx, OptF ry, OptF rz) {
  return load::SupportDisp{node, {dx, dy, dz, rx, ry, rz}};
}

}  // namespace brasquel::load_args
