// The load methods' parameters and the records they build, in one place: `LoadCase` lists them
// now and the staging load holders will list the same entries.
//
// Each body converts nothing and touches no model: it turns converted values into load records.
// A handle type lists them with `load_methods<Handle>()`; its `append` receives the records under
// the target's exclusive access (see `loader` in brq_py/classes.hpp).
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "brq_model/model.hpp"
#include "brq_py/classes.hpp"
#include "brq_py/params.hpp"
#include "brq_py/prestress.hpp"

namespace brasquel::load_args {

using brq_model::Load;
using std::int64_t;
using OptF = std::optional<double>;

Load nodal_force(int64_t node, double fx, double fy, double fz, double mx, double my, double mz);
Load bar_uniform(int64_t bar, double wx, double wy, double wz, bool local, bool projected);
Load thermal(int64_t bar, double dt, double gy, double gz);
Load tendon_loads(const Borrowed<PyTendon>& tendon, double length);
std::vector<Load> cable_trace_loads(const Borrowed<PyCableTrace>& trace, double length);
Load self_weight(double gx, double gy, double gz);
Load bar_concentrated(int64_t bar, double at, double fx, double fy, double fz, bool local,
                      bool projected);
Load bar_linear(int64_t bar, double wx1, double wy1, double wz1, double wx2, double wy2,
                double wz2, bool local, bool projected, double x1, double x2);
Load bar_parabolic(int64_t bar, double wx0, double wy0, double wz0, double wxm, double wym,
                   double wzm, double wx1, double wy1, double wz1, bool local, bool projected);
Load imposed_strain(int64_t bar, double eps_x, double kappa_x, double kappa_y, double kappa_z);
Load imposed_strain_linear(int64_t bar, double x1, double x2, const brq_model::F4& e1,
                           const brq_model::F4& e2);
Load imposed_strain_parabolic(int64_t bar, const brq_model::F4& e0, const brq_model::F4& emid,
                              const brq_model::F4& e1);
Load dislocation(int64_t bar, double at, const brq_model::F4& jump);
Load shear_dislocation(int64_t bar, double at, double vy, double vz);
Load support_disp(int64_t node, OptF dx, OptF dy, OptF dz, OptF rx, OptF ry, OptF rz);

inline constexpr Method kNodalForce{
    Sig{"nodal_force", i64("node"), f64("fx", 0.0), f64("fy", 0.0), f64("fz", 0.0),
        f64("mx", 0.0), f64("my", 0.0), f64("mz", 0.0)},
    &nodal_force, "Add a nodal force/moment (global frame)."};

inline constexpr Method kBarUniform{
    Sig{"bar_uniform", i64("bar"), f64("wx", 0.0), f64("wy", 0.0), f64("wz", 0.0),
        flag("local", false), flag("projected", false)},
    &bar_uniform,
    "Add a uniformly-distributed load (force per unit length) on a bar. `local` \u21d2 local bar frame;\n"
    "`projected` \u21d2 `PRO` projected global density (resultant = density \u00d7 projected length)."};

inline constexpr Method kThermal{
    Sig{"thermal", i64("bar"), f64("dt", 0.0), f64("gy", 0.0), f64("gz", 0.0)}, &thermal,
    "Add a thermal load on a bar: uniform `dt` and through-section gradients `gy=dT/dy`, `gz=dT/dz`."};

inline constexpr Method kTendonLoads{
    Sig{"add_tendon_loads", instance<PyTendon, tendon_class>("tendon"), f64("length")},
    &tendon_loads,
    "Apply a parabolic **tendon**'s equivalent load-balancing loads to this case (`length` = the\n"
    "host bar's length)."};

inline constexpr Method kCableTraceLoads{
    Sig{"add_cable_trace_loads", instance<PyCableTrace, cable_trace_class>("trace"),
        f64("length")},
    &cable_trace_loads,
    "Apply a curvilinear **cable trace**'s equivalent concentrated deviation loads to this case."};

inline constexpr Method kSelfWeight{
    Sig{"self_weight", f64("gx", 0.0), f64("gy", 0.0), f64("gz", -9.81, "...")}, &self_weight,
    "Add self-weight over all bars with gravity vector `(gx, gy, gz)` (default `(0,0,-9.81)`)."};

inline constexpr Method kBarConcentrated{
    Sig{"bar_concentrated", i64("bar"), f64("at"), f64("fx", 0.0), f64("fy", 0.0),
        f64("fz", 0.0), flag("local", false), flag("projected", false)},
    &bar_concentrated,
    "Add a concentrated force on a bar at relative position `at\u2208[0,1]` (global frame unless `local`/\n"
    "`projected`)."};

inline constexpr Method kBarLinear{
    Sig{"bar_linear", i64("bar"), f64("wx1", 0.0), f64("wy1", 0.0), f64("wz1", 0.0),
        f64("wx2", 0.0), f64("wy2", 0.0), f64("wz2", 0.0), flag("local", false),
        flag("projected", false), f64("x1", 0.0), f64("x2", 1.0)},
    &bar_linear,
    "Add a linearly-varying distributed load on a bar, value `(wx1,wy1,wz1)` at `x1` \u2192 `(wx2,wy2,wz2)` at\n"
    "`x2` (global frame unless `local`/`projected`). The optional loaded sub-range `[x1,x2]` (relative\n"
    "abscissae, default the whole bar `0 \u2192 1`) clips the linear load to that segment (ST1 `CHARG BARRE LIN\n"
    "XL`); the load is zero outside `[x1,x2]`."};

inline constexpr Method kBarParabolic{
    Sig{"bar_parabolic", i64("bar"), f64("wx0", 0.0), f64("wy0", 0.0), f64("wz0", 0.0),
        f64("wxm", 0.0), f64("wym", 0.0), f64("wzm", 0.0), f64("wx1", 0.0), f64("wy1", 0.0),
        f64("wz1", 0.0), flag("local", false), flag("projected", false)},
    &bar_parabolic,
    "Add a parabolically-varying distributed load on a bar: origin `(wx0,wy0,wz0)` at \u03be=0, midspan\n"
    "`(wxm,wym,wzm)` at \u03be=0.5, extremity `(wx1,wy1,wz1)` at \u03be=1 (global frame unless `local`/`projected`).\n"
    "The consistent nodal load is formed by exact Gauss quadrature; reduces to a linear/uniform load when\n"
    "the three values are collinear/equal."};

inline constexpr Method kImposedStrain{
    Sig{"imposed_strain", i64("bar"), f64("eps_x", 0.0), f64("kappa_x", 0.0),
        f64("kappa_y", 0.0), f64("kappa_z", 0.0)},
    &imposed_strain,
    "Add a uniform imposed strain (DEFOR UNI) on a bar: axial `eps_x`, twist `kappa_x`, curvatures\n"
    "`kappa_y`/`kappa_z` (local frame, per unit length)."};

inline constexpr Method kImposedStrainLinear{
    Sig{"imposed_strain_linear", i64("bar"), f64("x1"), f64("x2"), f64_array<4>("e1"),
        f64_array<4>("e2")},
    &imposed_strain_linear,
    "Add a linearly-varying imposed strain (DEFOR LIN) on a bar over the relative segment `[x1,x2]`,\n"
    "from generalized strain `e1=[\u03b5x,\u03bax,\u03bay,\u03baz]` to `e2` (local frame)."};

inline constexpr Method kImposedStrainParabolic{
    Sig{"imposed_strain_parabolic", i64("bar"), f64_array<4>("e0"), f64_array<4>("emid"),
        f64_array<4>("e1")},
    &imposed_strain_parabolic,
    "Add a parabolically-varying imposed strain on a bar over the whole span: generalized strain\n"
    "`e0=[\u03b5x,\u03bax,\u03bay,\u03baz]` at the origin (\u03be=0), `emid` at midspan (\u03be=0.5), `e1` at the extremity (\u03be=1),\n"
    "following the Lagrange quadratic (local frame). Reduces to a linear imposed strain when\n"
    "`emid=(e0+e1)/2`. The natural carrier of a creep-curvature increment under distributed load."};

inline constexpr Method kDislocation{
    Sig{"dislocation", i64("bar"), f64("at"), f64_array<4>("jump")}, &dislocation,
    "Add a concentrated dislocation (DEFOR CON) at relative abscissa `at` on a bar: relative jump\n"
    "`[axial gap, twist, rotation about y, rotation about z]` (local frame). A unit rotation jump is the\n"
    "M\u00fcller\u2013Breslau generator of the bending-moment influence line at that section."};

inline constexpr Method kShearDislocation{
    Sig{"shear_dislocation", i64("bar"), f64("at"), f64("vy", 0.0), f64("vz", 0.0)},
    &shear_dislocation,
    "Add a transverse (shear) dislocation (DEFOR DY/DZ, REF-4) on a bar: a relative transverse slip `vy`\n"
    "(local y) / `vz` (local z) across the section at relative abscissa `at`, rotations continuous. A unit\n"
    "transverse slip is the M\u00fcller\u2013Breslau generator of the shear-force influence line at that section."};

inline constexpr Method kSupportDisp{
    Sig{"support_disp", i64("node"), opt_f64("dx"), opt_f64("dy"), opt_f64("dz"), opt_f64("rx"),
        opt_f64("ry"), opt_f64("rz")},
    &support_disp,
    "Add an imposed support displacement (settlement) at a node; `None`/omit \u21d2 DOF not prescribed."};

// The load methods of a handle type, in their table order.
template <typename Handle>
std::vector<PyMethodDef> load_methods() {
  return {loader<Handle, kNodalForce>(),        loader<Handle, kBarUniform>(),
          loader<Handle, kThermal>(),           loader<Handle, kTendonLoads>(),
          loader<Handle, kCableTraceLoads>(),   loader<Handle, kSelfWeight>(),
          loader<Handle, kBarConcentrated>(),   loader<Handle, kBarLinear>(),
          loader<Handle, kBarParabolic>(),      loader<Handle, kImposedStrain>(),
          loader<Handle, kImposedStrainLinear>(), loader<Handle, kImposedStrainParabolic>(),
          loader<Handle, kDislocation>(),       loader<Handle, kShearDislocation>(),
          loader<Handle, kSupportDisp>()};
}

}  // namespace brasquel::load_args
