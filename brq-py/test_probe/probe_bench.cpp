// The benchmark bridge handed to Python, and the engine calls the wrappers make, timed without
// the wrappers, so that bench/py_wrapper_bench.py can measure what the binding costs.
#include "probe_bench.hpp"

#include <chrono>
#include <string>

#include "bridge_frame.hpp"
#include "brq_analysis/nonlinear/second_order.hpp"
#include "brq_analysis/nonlinear/uplift.hpp"
#include "brq_py/classes.hpp"
#include "brq_py/model.hpp"
#include "brq_rc/rc_section.hpp"

namespace probe {

using namespace brasquel;

// The deck-loaded bridge of the nonlinear benchmarks. With `unilateral` every support's vertical
// component becomes compression-only; without, the cross-beam releases and the girder offsets are
// dropped, which the second-order assembly does not represent.
brq_model::Model bridge_record(double target_dofs, bool unilateral) {
  brq_model::Model model = brq_bench::deck_loaded_bridge(brq_bench::shape_for(target_dofs));
  if (!unilateral) {
    for (brq_model::Bar& bar : model.bars) {
      bar.releases = {};
      bar.ecc_or.reset();
      bar.ecc_ex.reset();
    }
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
  } else {
    throw TextError("what must be \"second_order\" or \"uplift\"");
  }
  return checked(PyFloat_FromDouble(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count()));
}
constexpr Method kEngineTime{Sig{"engine_time", object("model"), str("what")}, &engine_time};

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

PyMethodDef rc_engine_time_def() { return function<kRcEngineTime>(); }
PyMethodDef bench_bridge_def() { return function<kBenchBridge>(); }
PyMethodDef engine_time_def() { return function<kEngineTime>(); }

}  // namespace probe
