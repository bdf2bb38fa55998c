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
  return load::BarUniform{tendon->bar, LoadFrame::Local, {0.0, tendon->balancing_udl(length), 0.0}};
}

std::vector<Load> cable_trace_loads(const Borrowed<PyCableTrace>& trace, double length) {
  // Deviation forces sit at the vertices' own abscissae x / length, x measured from the bar's
  // origin: a trace that starts inside the bar keeps its forces where they act.
  return trace->trace.equivalent_loads(length);
}

Load self_weight(double gx, double gy, double gz) { return load::SelfWeight{{gx, gy, gz}}; }

Load bar_concentrated(int64_t bar, double at, double fx, double fy, double fz, bool local,
                      bool projected) {
  load::BarConcentrated record;
  record.bar = bar;
  record.at = at;
  record.force = {fx, fy, fz};
  record.frame = frame_of(local, projected);
  return record;
}

Load bar_linear(int64_t bar, double wx1, double wy1, double wz1, double wx2, double wy2,
                double wz2, bool local, bool projected, double x1, double x2) {
  load::BarLinear record;
  record.bar = bar;
  record.w1 = {wx1, wy1, wz1};
  record.w2 = {wx2, wy2, wz2};
  record.frame = frame_of(local, projected);
  record.x1 = x1;
  record.x2 = x2;
  return record;
}

Load bar_parabolic(int64_t bar, double wx0, double wy0, double wz0, double wxm, double wym,
                   double wzm, double wx1, double wy1, double wz1, bool local, bool projected) {
  load::BarParabolic record;
  record.bar = bar;
  record.w0 = {wx0, wy0, wz0};
  record.wmid = {wxm, wym, wzm};
  record.w1 = {wx1, wy1, wz1};
  record.frame = frame_of(local, projected);
  return record;
}

Load imposed_strain(int64_t bar, double eps_x, double kappa_x, double kappa_y, double kappa_z) {
  load::ImposedStrain record;
  record.bar = bar;
  record.eps_x = eps_x;
  record.kappa_x = kappa_x;
  record.kappa_y = kappa_y;
  record.kappa_z = kappa_z;
  return record;
}

Load imposed_strain_linear(int64_t bar, double x1, double x2, const brq_model::F4& e1,
                           const brq_model::F4& e2) {
  load::ImposedStrainLinear record;
  record.bar = bar;
  record.x1 = x1;
  record.x2 = x2;
  record.e1 = e1;
  record.e2 = e2;
  return record;
}

Load imposed_strain_parabolic(int64_t bar, const brq_model::F4& e0, const brq_model::F4& emid,
                              const brq_model::F4& e1) {
  load::ImposedStrainParabolic record;
  record.bar = bar;
  record.e0 = e0;
  record.emid = emid;
  record.e1 = e1;
  return record;
}

Load dislocation(int64_t bar, double at, const brq_model::F4& jump) {
  return load::Dislocation{bar, at, jump};
}

Load shear_dislocation(int64_t bar, double at, double vy, double vz) {
  load::ShearDislocation record;
  record.bar = bar;
  record.at = at;
  record.vy = vy;
  record.vz = vz;
  return record;
}

Load support_disp(int64_t node, OptF dx, OptF dy, OptF dz, OptF rx, OptF ry, OptF rz) {
  return load::SupportDisp{node, {dx, dy, dz, rx, ry, rz}};
}

}  // namespace brasquel::load_args
