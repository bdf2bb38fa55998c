// Linear transient dynamics from Python: force histories (ground acceleration, harmonic force),
// the direct Newmark/HHT integration, a bar's end forces over a displacement history, the modal
// superposition on a `ModalResult`, and the envelope of a history on one DOF.
#include <array>
#include <string>
#include <vector>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/dynamics/force_history.hpp"
#include "brq_analysis/dynamics/history_recovery.hpp"
#include "brq_analysis/dynamics/time_integration.hpp"
#include "brq_py/dynamics.hpp"
#include "brq_py/engine_errors.hpp"
#include "model_methods.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

namespace dyn = brq_analysis::dynamics;
using brq_analysis::AnalysisError;
using Rows = std::vector<std::vector<double>>;

Rows rows_of(PyObject* object) { return convert::list(object, convert::f64_list); }

Ref rows_value(const Rows& rows) {
  return values::list_of(rows, [](const std::vector<double>& row) { return values::f64_list(row); });
}

Ref time_history(const PyModel& self, double dt, const Rows& force, const std::vector<double>& u0,
                 const std::vector<double>& v0, const std::array<double, 2>& rayleigh, const std::string& scheme,
                 double alpha) {
  const dyn::NewmarkParams params = newmark_scheme(scheme, alpha);
  const dyn::TimeHistory h = engine_call<AnalysisError>("time history failed: ", [&] {
    return dyn::time_integrate(self.model, force, u0, v0, params, dt, rayleigh[0], rayleigh[1]);
  });
  return values::tuple(rows_value(h.displacements), rows_value(h.velocities), rows_value(h.accelerations),
                       values::f64_list(h.energy));
}
constexpr Method kTimeHistory{
    Sig{"time_history", f64("dt"), arg("force", rows_of), list_or_empty("u0", convert::f64_list),
        list_or_empty("v0", convert::f64_list), kRayleighParam, str("scheme", "average"), f64("alpha", 0.0)},
    &time_history,
    "Direct Newmark/HHT integration of the free-DOF `force` rows (row n at t = n\u00b7`dt`) from `u0`,\n"
    "`v0` (zeros when left out), damping C = a\u00b7M + b\u00b7K for `rayleigh` = (a, b), `scheme`\n"
    "\"average\", \"linear\" or \"hht\" (with `alpha` in [-1/3, 0]). Returns (displacements,\n"
    "velocities, accelerations, energy), one entry per step."};

Ref seismic_force(const PyModel& self, std::uint64_t dir, const std::vector<double>& accel) {
  return rows_value(engine_call<AnalysisError>("seismic force failed: ",
                                               [&] { return dyn::seismic_force_history(self.model, dir, accel); }));
}
constexpr Method kSeismicForce{Sig{"seismic_force", u64("dir"), arg("accel", convert::f64_list)}, &seismic_force,
                               "Free-DOF force rows -M\u00b7r\u00b7a(t) of a ground acceleration `accel` along global\n"
                               "direction `dir` (0..5)."};

Ref harmonic_force(const PyModel& self, std::int64_t node, std::uint64_t comp, double amplitude, double omega,
                   double dt, std::uint64_t nsteps) {
  return rows_value(engine_call<AnalysisError>("harmonic force failed: ", [&] {
    return dyn::harmonic_force_history(self.model, node, comp, nsteps, amplitude, omega, dt);
  }));
}
constexpr Method kHarmonicForce{
    Sig{"harmonic_force", i64("node"), u64("comp"), f64("amplitude"), f64("omega"), f64("dt"), u64("nsteps")},
    &harmonic_force,
    "`nsteps` + 1 free-DOF rows of `amplitude`\u00b7sin(`omega`\u00b7`dt`\u00b7n) on (`node`, `comp`); like\n"
    "every free-DOF row, `comp` is in the node's support frame where `rot_alpha` turns it."};

Ref bar_force_history(const PyModel& self, const Rows& u, std::int64_t bar) {
  const std::vector<dyn::BarEndForces> forces = engine_call<AnalysisError>(
      "bar force history failed: ", [&] { return dyn::bar_force_history(self.model, u, bar); });
  return values::list_of(forces, [](const dyn::BarEndForces& f) { return values::f64_list(f); });
}
constexpr Method kBarForceHistory{Sig{"bar_force_history", arg("u", rows_of), i64("bar")}, &bar_force_history,
                                  "The local end forces [N, Ty, Tz, Mx, My, Mz] at both ends of `bar` for each\n"
                                  "free-DOF displacement row of `u`."};

Ref side(const dyn::EnvelopeSide& s) { return values::tuple(values::f64(s.value), values::u64(s.index), values::f64_list(s.step)); }

Ref envelope_time_history(const Rows& steps, std::uint64_t privileged) {
  const auto envelope = dyn::envelope_time_history(steps, privileged);
  if (!envelope) return none();
  return values::tuple(side(envelope->first), side(envelope->second));
}
constexpr Method kEnvelopeTimeHistory{
    Sig{"envelope_time_history", arg("steps", rows_of), u64("privileged")}, &envelope_time_history,
    "((max, step, vector), (min, step, vector)) of the steps' entry `privileged`; None without steps."};

Ref time_history_modal(const dyn::ModalResult& self, double dt, const Rows& force, const std::vector<double>& xis,
                       const std::string& scheme, double alpha) {
  const dyn::NewmarkParams params = newmark_scheme(scheme, alpha);
  const dyn::TimeHistory h = engine_call<AnalysisError>(
      "modal time history failed: ", [&] { return dyn::time_history_modal(self, force, xis, params, dt); });
  return values::tuple(rows_value(h.displacements), rows_value(h.velocities), rows_value(h.accelerations));
}
constexpr Method kTimeHistoryModal{
    Sig{"time_history_modal", f64("dt"), arg("force", rows_of), arg("xis", convert::f64_list),
        str("scheme", "average"), f64("alpha", 0.0)},
    &time_history_modal,
    "Modal superposition of the full-DOF `force` rows from rest, one damping ratio per mode in\n"
    "`xis`, with the schemes of `Model.time_history`. Returns full-DOF (displacements, velocities,\n"
    "accelerations). Full-DOF rows are in global axes, like the mode shapes."};

}  // namespace

std::vector<PyMethodDef> model_time_history_methods() {
  return {reader<PyModel, kTimeHistory>(), reader<PyModel, kSeismicForce>(), reader<PyModel, kHarmonicForce>(),
          reader<PyModel, kBarForceHistory>()};
}

PyMethodDef modal_time_history_method() { return reader<dyn::ModalResult, kTimeHistoryModal>(); }

PyMethodDef* envelope_time_history_function() { return function_def<kEnvelopeTimeHistory>(); }

}  // namespace brasquel
