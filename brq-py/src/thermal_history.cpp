// The thermal analysis of a heated section: one outer step under given edge conditions
// (`fire_thermal_step`), and a whole exposure from a uniform field (`fire_thermal_history`)
// whose sampled fields `ThermalHistory` holds.
#include <optional>
#include <vector>

#include "brq_fire/thermal/thermal_solver.hpp"
#include "brq_fire/transient/thermal_history.hpp"
#include "brq_model/number_text.hpp"
#include "brq_py/fire.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_fiber::material::FireMaterial;
using brq_fiber::mesh::FiberMesh;
using brq_fire::curves::ExposureCurve;
using brq_fire::thermal::EdgeBc;
using brq_fire::transient::ThermalHistory;

// These argument descriptors are shared by both functions below. They accept only instances of the
// mesh and material classes and borrow their contents.
constexpr auto kMesh = instance<FiberMesh, fiber_mesh_class>("mesh");
constexpr auto kMaterial = instance<FireMaterial, fire_material_class>("material");

// Converts each list element into an EdgeBc by copying it out of an edge-condition instance.
std::vector<EdgeBc> edge_bc_list(PyObject* object) { return convert::list(object, copy_arg<EdgeBc, edge_bc_class>); }

// temps arrives by value, so the step below changes this local vector and never the caller's list.
// A new solver is built on every call, so nothing carries over between calls.
Ref thermal_step(const Borrowed<FiberMesh>& mesh, const Borrowed<FireMaterial>& material, std::vector<EdgeBc> edge_bcs,
                 std::vector<double> temps, double dt) {
  const auto solver = brq_fire::thermal::ThermalSolver::create(*mesh, *material, std::move(edge_bcs));
  // The field returned is temps after the step, paired with the sub-step count that the step
  // report gives.
  const brq_fire::thermal::StepReport report = solver.step(temps, dt);
  return values::tuple(values::f64_list(temps), values::u64(report.substeps));
}
constexpr Method kStep{Sig{"fire_thermal_step", kMesh, kMaterial, arg("edge_bcs", edge_bc_list),
                           arg("temps", convert::f64_list), f64("dt")},
                       &thermal_step,
                       "Advances a copy of the field `temps` (°C per fibre) by dt seconds under one condition per\n"
                       "polygon edge, in CFL sub-steps; returns (new field, sub-steps used)."};

// None becomes an empty optional, which the history treats as an adiabatic edge. Any other object
// must be an exposure-curve instance.
std::optional<ExposureCurve> curve_or_none(PyObject* object) {
  if (object == Py_None) return std::nullopt;
  return copy_arg<ExposureCurve, exposure_curve_class>(object);
}
std::vector<std::optional<ExposureCurve>> curve_list(PyObject* object) { return convert::list(object, curve_or_none); }

Ref thermal_history(const Borrowed<FiberMesh>& mesh, const Borrowed<FireMaterial>& material,
                    std::vector<std::optional<ExposureCurve>> edge_curves, const std::vector<double>& edge_resistances,
                    double emissivity, double initial_temp_c, double duration_min, std::uint64_t max_samples) {
  // The check runs before any exposure is built, so a length mismatch raises without solving
  // anything.
  if (edge_curves.size() != edge_resistances.size())
    throw TextError("edge_curves and edge_resistances must have the same length");
  std::vector<brq_fire::transient::EdgeExposure> exposures;
  exposures.reserve(edge_curves.size());
  // Pairs curve i with resistance i. Curves are moved out of the by-value vector because it is not
  // used afterwards.
  for (std::size_t i = 0; i < edge_curves.size(); ++i)
    exposures.push_back({std::move(edge_curves[i]), edge_resistances[i]});
  // The solver's result becomes the ThermalHistory object returned to Python.
  return make_instance(thermal_history_class(),
                       brq_fire::transient::solve_thermal_history(*mesh, *material, exposures, emissivity,
                                                                  initial_temp_c, duration_min, max_samples));
}
// max_samples defaults to 64. By the docstring's rule, 200 outer steps with 64 samples gives a
// stride of max(1, 200 // 64) = 3, so the initial field, every third step and the final field are
// kept.
constexpr Method kHistory{
    Sig{"fire_thermal_history", kMesh, kMaterial, arg("edge_curves", curve_list),
        arg("edge_resistances", convert::f64_list), f64("emissivity"), f64("initial_temp_c"), f64("duration_min"),
        u64("max_samples", 64)},
    &thermal_history,
    "Heat conduction over duration_min minutes from the uniform initial_temp_c. Edge i (vertex i to\n"
    "i + 1) is a gas edge under edge_curves[i] behind edge_resistances[i], or adiabatic for None.\n"
    "The gas temperature of an outer step is the curve's value at the step's start; α_c is the\n"
    "curve's and the emissivity is shared by every gas edge. Samples the initial field, the field\n"
    "every max(1, n_steps // max_samples) outer steps and the final one."};

// This getter and the three after it expose scalar results of the solve.
Ref dt(const ThermalHistory& h) { return values::f64(h.dt); }
Ref n_steps(const ThermalHistory& h) { return values::u64(h.n_steps); }
Ref total_substeps(const ThermalHistory& h) { return values::u64(h.total_substeps); }
// The count is that of the stored sample fields, which are read one at a time with sample_field.
Ref num_samples(const ThermalHistory& h) { return values::u64(h.samples.size()); }

// The times are returned as stored, in minutes.
Ref sample_times(const ThermalHistory& h) { return values::f64_list(h.sample_times_min); }
constexpr Method kSampleTimes{Sig{"sample_times_min"}, &sample_times, "Sample times in minutes, ascending from 0."};

Ref final_temps(const ThermalHistory& h) { return values::f64_list(h.final_temps); }
constexpr Method kFinalTemps{Sig{"final_temps"}, &final_temps, "The field at the end (°C per fibre, fibre order)."};

// Any index at or beyond the number of samples raises, naming the index in the message.
Ref sample_field(const ThermalHistory& h, std::uint64_t i) {
  if (i >= h.samples.size()) throw TextError(brq_model::fmt("sample {} out of range", i));
  return values::f64_list(h.samples[i]);
}
constexpr Method kSampleField{Sig{"sample_field", u64("i")}, &sample_field, "The i-th sampled field, 0-based."};

// No init is registered, so this class is instantiated here only by fire_thermal_history.
ClassSpec history_spec() {
  using H = ThermalHistory;
  return {.name = "ThermalHistory",
          .doc = "The sampled temperature fields of a section's fire exposure (`brasquel.ThermalHistory`).",
          .methods = {reader<H, kSampleTimes>(), reader<H, kFinalTemps>(), reader<H, kSampleField>()},
          .getters = {property<H, dt>("dt", "Outer step, s."), property<H, n_steps>("n_steps", "Outer steps marched."),
                      property<H, total_substeps>("total_substeps", "CFL sub-steps over all outer steps."),
                      property<H, num_samples>("num_samples", "Number of sampled fields.")}};
}

}  // namespace

// Returns the ClassDef that thermal_history instantiates for its result.
ClassDef& thermal_history_class() { return class_def<ThermalHistory, history_spec>(); }
// Returns the function entry built from kStep. The one below does the same for kHistory.
PyMethodDef* fire_thermal_step_function() { return function_def<kStep>(); }
PyMethodDef* fire_thermal_history_function() { return function_def<kHistory>(); }

}  // namespace brasquel
