// The benchmark bridge handed to Python, and the engine calls the wrappers make, timed without
// the wrappers, so that bench/py_wrapper_bench.py can measure what the binding costs.
#include "probe_bench.hpp"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>

#include "bridge_frame.hpp"
#include "brq_analysis/dynamics/buckling.hpp"
#include "brq_analysis/dynamics/force_history.hpp"
#include "brq_analysis/dynamics/modal.hpp"
#include "brq_analysis/dynamics/response_spectrum.hpp"
#include "brq_analysis/dynamics/time_integration.hpp"
#include "brq_analysis/nonlinear/second_order.hpp"
#include "brq_analysis/nonlinear/uplift.hpp"
#include "brq_analysis/influence/influence_line.hpp"
#include "brq_py/classes.hpp"
#include "brq_py/dynamics.hpp"
#include "brq_py/influence.hpp"
#include "brq_py/model.hpp"
#include "brq_py/patterns.hpp"
#include "brq_rc/rc_section.hpp"

namespace probe {

using namespace brasquel;

// The deck-loaded bridge of the nonlinear benchmarks. With `unilateral` every support's vertical
// component becomes compression-only; without, the cross-beam releases and the girder offsets are
// dropped, which the second-order assembly does not represent.
brq_model::Model bridge_record(double target_dofs, bool unilateral) {
  brq_model::Model model = brq_bench::deck_loaded_bridge(brq_bench::shape_for(target_dofs));
  if (!unilateral) {
    brq_bench::drop_releases_and_offsets(model);
  } else {
    for (brq_model::Support& s : model.supports) {
      brq_model::OptF6 signs{};
      signs[2] = 1.0;
      s.kind = brq_model::SupportUnilateral{signs};
    }
  }
  return model;
}

namespace {

Ref bench_bridge(double target_dofs, bool unilateral) {
  PyModel payload;
  payload.model = bridge_record(target_dofs, unilateral);
  return make_instance(model_class(), std::move(payload));
}
constexpr Method kBenchBridge{Sig{"bench_bridge", f64("target_dofs"), flag("unilateral", false)}, &bench_bridge};

// The dense bridge of the modal benchmark (bench/modal_bench.cpp) at or below `target` free DOFs.
Ref modal_bench_bridge(std::uint64_t target) {
  PyModel payload;
  payload.model = brq_bench::dense_bridge(static_cast<std::size_t>(target)).first;
  return make_instance(model_class(), std::move(payload));
}
constexpr Method kModalBenchBridge{Sig{"modal_bench_bridge", u64("target")}, &modal_bench_bridge};

// The EN 1998-1 elastic spectrum of the modal benchmark, of this module's own Spectrum class: the
// ModalResult of a Model made here accepts no other.
const brq_analysis::dynamics::Spectrum kBenchSpectrum{
    brq_analysis::dynamics::Spectrum::Ec8Elastic{2.943, 1.2, 0.15, 0.5, 2.0, 1.0}};

Ref modal_bench_spectrum() { return make_instance(spectrum_class(), kBenchSpectrum); }
constexpr Method kModalBenchSpectrum{Sig{"modal_bench_spectrum"}, &modal_bench_spectrum};

// A modal basis of `modes` modes over `dofs` full-layout DOFs without a model, for response
// spectra over thousands of modes: frequencies 0.01 rad/s apart from 10 rad/s (CQC correlates
// neighbours), participations falling with the mode, shapes of both signs.
Ref synthetic_modal_result(std::uint64_t modes, std::uint64_t dofs) {
  namespace dyn = brq_analysis::dynamics;
  dyn::ModalResult result;
  result.modes.resize(modes);
  for (std::size_t k = 0; k < modes; ++k) {
    dyn::Mode& mode = result.modes[k];
    mode.omega = 10.0 + 0.01 * static_cast<double>(k);
    mode.frequency = mode.omega / (2.0 * M_PI);
    mode.period = 1.0 / mode.frequency;
    for (std::size_t d = 0; d < 6; ++d) {
      mode.participation[d] = (d % 2 ? -1.0 : 1.0) / (1.0 + static_cast<double>(k + d));
      mode.effective_mass[d] = mode.participation[d] * mode.participation[d];
    }
    mode.shape.resize(dofs);
    for (std::size_t j = 0; j < dofs; ++j) mode.shape[j] = std::sin(1e-3 * static_cast<double>((k + 1) * (j + 1)));
  }
  result.cumulative_ratio.resize(modes);
  return make_instance(modal_result_class(), std::move(result));
}
constexpr Method kSyntheticModalResult{Sig{"synthetic_modal_result", u64("modes"), u64("dofs")},
                                       &synthetic_modal_result};

// The CQC response spectrum of modal_analysis, timed alone: modal_analysis is not timed.
double timed_cqc(const brq_model::Model& model) {
  namespace dyn = brq_analysis::dynamics;
  const dyn::ModalResult modal = dyn::modal_analysis(model, {});
  const auto t0 = std::chrono::steady_clock::now();
  dyn::response_spectrum(modal, 1, kBenchSpectrum, dyn::ModalCombination::Cqc, 0.05);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// 1,000 steps of free vibration from u0 = 1e-3 on every free DOF, as
// bench/time_history_wrapper_bench.py asks of Model.time_history; the rows are made untimed.
double timed_free_vibration(const brq_model::Model& model) {
  namespace dyn = brq_analysis::dynamics;
  const std::size_t n = dyn::seismic_force_history(model, 2, std::vector<double>{0.0}).front().size();
  const std::vector<std::vector<double>> rows(1001, std::vector<double>(n, 0.0));
  const std::vector<double> u0(n, 1e-3);
  const auto t0 = std::chrono::steady_clock::now();
  dyn::time_integrate(model, rows, u0, {}, dyn::NewmarkParams{}, 0.01, 0.0, 0.0);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

Ref engine_time(PyObject* object, const std::string& what) {
  Box<PyModel>& box = unbox<PyModel>(object);
  SharedAccess access(box.flag);
  const brq_model::Model& model = box.value.model;
  const auto t0 = std::chrono::steady_clock::now();
  if (what == "second_order") {
    // Tolerances above the rounding level of a frame this size: solve_second_order(case=0,
    // tol_rel_du=1e-10, tol_rel_res=1e-8) from Python.
    brq_analysis::nonlinear::solve_second_order(model, 0, {30, 1e-10, 1e-8, 1e-12, 1e12});
  } else if (what == "uplift") {
    brq_analysis::solve_static_uplift_plastic_capped(model, {}, std::nullopt);
  } else if (what == "modal") {
    brq_analysis::dynamics::modal_analysis(model, {});
  } else if (what == "cqc") {
    return checked(PyFloat_FromDouble(timed_cqc(model)));
  } else if (what == "time_history") {
    return checked(PyFloat_FromDouble(timed_free_vibration(model)));
  } else if (what == "buckling") {
    brq_analysis::dynamics::buckling_loads(model, 0);
  } else {
    throw TextError("what must be \"second_order\", \"uplift\", \"modal\", \"cqc\", \"time_history\" or \"buckling\"");
  }
  return checked(PyFloat_FromDouble(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count()));
}
constexpr Method kEngineTime{Sig{"engine_time", object("model"), str("what")}, &engine_time};

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Model.influence_line("bar_force", load_nodes, bar=bar) without the wrapper.
Ref influence_engine_time(PyObject* object, const std::vector<std::uint64_t>& load_nodes, std::int64_t bar) {
  Box<PyModel>& box = unbox<PyModel>(object);
  SharedAccess access(box.flag);
  const auto t0 = std::chrono::steady_clock::now();
  brq_analysis::influence_line(box.value.model, brq_analysis::influence::BarForce{4, bar, 1.0}, load_nodes, 2);
  return checked(PyFloat_FromDouble(seconds_since(t0)));
}
constexpr Method kInfluenceEngineTime{
    Sig{"influence_engine_time", object("model"), arg("load_nodes", load_node_list), i64("bar")},
    &influence_engine_time};

// An InfluenceLine of the given samples (load nodes 1, 2, …), for the query benchmarks.
Ref make_influence_line(const std::vector<double>& x, const std::vector<double>& values) {
  brq_analysis::InfluenceLine line{{}, x, values};
  for (std::size_t k = 0; k < x.size(); ++k) line.load_nodes.push_back(k + 1);
  return influence_line_object(std::move(line));
}
constexpr Method kMakeInfluenceLine{
    Sig{"make_influence_line", arg("x", convert::f64_list), arg("values", convert::f64_list)}, &make_influence_line};

// InfluenceLine.moving_load_extreme without the wrapper and its order check.
Ref moving_load_engine_time(const Borrowed<PyInfluenceLine>& line,
                            const std::vector<brq_analysis::Axle>& axles, std::uint64_t steps) {
  const auto t0 = std::chrono::steady_clock::now();
  line->moving_load_extreme(axles, steps);
  return checked(PyFloat_FromDouble(seconds_since(t0)));
}
constexpr Method kMovingLoadEngineTime{
    Sig{"moving_load_engine_time", instance<PyInfluenceLine, influence_line_class>("line"), arg("axles", convert::axle_list), u64("steps")},
    &moving_load_engine_time};


// One check of an RcSection's value, timed in C++ without the wrapper. The object comes from the
// module, whose class objects are not this library's: it is checked by name.
Ref rc_engine_time(PyObject* object, const std::string& what, double n, double my, double mz) {
  if (std::string(Py_TYPE(object)->tp_name) != "RcSection") throw TextError("section must be an RcSection");
  Box<brq_rc::RcSection>& box = unbox<brq_rc::RcSection>(object);
  SharedAccess access(box.flag);
  const brq_rc::RcSection* section = &box.value;
  const auto t0 = std::chrono::steady_clock::now();
  if (what == "capacity") {
    section->capacity({n, my, mz});
  } else if (what == "solve_state") {
    section->solve_state({n, my, mz});
  } else {
    throw TextError("what must be \"capacity\" or \"solve_state\"");
  }
  return checked(PyFloat_FromDouble(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count()));
}
constexpr Method kRcEngineTime{
    Sig{"rc_engine_time", object("section"), str("what"), f64("n"), f64("my"), f64("mz")}, &rc_engine_time};

}  // namespace

PyMethodDef influence_engine_time_def() { return function<kInfluenceEngineTime>(); }
PyMethodDef make_influence_line_def() { return function<kMakeInfluenceLine>(); }
PyMethodDef moving_load_engine_time_def() { return function<kMovingLoadEngineTime>(); }

PyMethodDef rc_engine_time_def() { return function<kRcEngineTime>(); }
PyMethodDef bench_bridge_def() { return function<kBenchBridge>(); }
PyMethodDef engine_time_def() { return function<kEngineTime>(); }
PyMethodDef modal_bench_bridge_def() { return function<kModalBenchBridge>(); }
PyMethodDef modal_bench_spectrum_def() { return function<kModalBenchSpectrum>(); }
PyMethodDef synthetic_modal_result_def() { return function<kSyntheticModalResult>(); }

}  // namespace probe
