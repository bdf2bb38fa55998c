// `Model` methods of the geometrically nonlinear analyses: co-rotational Newton, arc length, ruin
// load, second order and the buckling multiplier by inertia bisection.
#include <limits>
#include <optional>
#include <string>

#include "analysis_options.hpp"
#include "brq_analysis/corot/corot_system.hpp"
#include "brq_analysis/corot/nonlinear_error.hpp"
#include "brq_analysis/nonlinear/arc_length.hpp"
#include "brq_analysis/nonlinear/ruin_load.hpp"
#include "brq_analysis/nonlinear/second_order.hpp"
#include "brq_py/engine_errors.hpp"
#include "brq_py/nonlinear.hpp"
#include "model_methods.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

namespace nl = brq_analysis::nonlinear;
constexpr double kInf = std::numeric_limits<double>::infinity();

Ref solve_nonlinear(const PyModel& self, std::uint64_t max_iterations, double tol_rel, double tol_abs,
                    double tol_energy_rel, double tol_energy_abs, std::uint64_t substeps,
                    std::uint64_t max_backtracks) {
  const brq_analysis::corot::CorotOptions options{max_iterations, tol_rel,  tol_abs,       tol_energy_rel,
                                                  tol_energy_abs, substeps, max_backtracks};
  return make_nonlinear_results(
      engine_call<brq_analysis::corot::NonlinearError>("nonlinear analysis failed: ", [&] {
        return brq_analysis::corot::solve_nonlinear(self.model, options);
      }));
}
constexpr Method kSolveNonlinear{
    Sig{"solve_nonlinear", u64("max_iterations", 30), f64("tol_rel", 1e-10), f64("tol_abs", 0.0),
        f64("tol_energy_rel", 1e-12), f64("tol_energy_abs", 0.0), u64("substeps", 1),
        u64("max_backtracks", 40)},
    &solve_nonlinear,
    "Co-rotational large-displacement solve of the single load case of nodal forces: Newton with\n"
    "`substeps` load steps and at most `max_backtracks` step halvings per iteration. Returns\n"
    "`NonlinearResults`."};

Ref arc_length_trace(const PyModel& self, double arc_length, std::uint64_t max_steps, std::uint64_t max_iterations,
                     double tol_rel, double tol_abs, std::uint64_t max_cuts, std::uint64_t desired_iterations,
                     double stop_lambda, double stop_disp_inf) {
  const nl::ArcOptions options{arc_length, max_steps,          max_iterations, tol_rel,      tol_abs,
                               max_cuts,   desired_iterations, stop_lambda,    stop_disp_inf};
  return make_arc_trace(engine_call<nl::ArcError>("arc-length trace failed: ", [&] {
    return nl::arc_length_trace(self.model, options);
  }));
}
constexpr Method kArcLengthTrace{
    Sig{"arc_length_trace", f64("arc_length"), u64("max_steps", 100), u64("max_iterations", 20),
        f64("tol_rel", 1e-10), f64("tol_abs", 0.0), u64("max_cuts", 8), u64("desired_iterations", 0),
        f64("stop_lambda", kInf, "..."), f64("stop_disp_inf", kInf, "...")},
    &arc_length_trace,
    "Cylindrical arc-length trace of the single load case scaled by lambda: each step advances\n"
    "`arc_length` (Euclidean norm of the free-DOF increment); both stop thresholds default to +inf\n"
    "(no stop). Returns `ArcTrace`."};

Ref ruin_load(const PyModel& self, double lambda_init, double growth, double lambda_max, double lambda_tol_rel,
              std::uint64_t substeps, std::uint64_t max_iterations, double tol_rel, std::uint64_t max_backtracks) {
  // The Newton fields Python does not expose keep the co-rotational defaults.
  const nl::RuinOptions options{max_iterations, tol_rel,     0.0,    1e-12,      0.0,           substeps,
                                max_backtracks, lambda_init, growth, lambda_max, lambda_tol_rel};
  return make_ruin_load(engine_call<nl::RuinError>("ruin-load failed: ", [&] {
    return nl::ruin_load(self.model, options);
  }));
}
constexpr Method kRuinLoad{
    Sig{"ruin_load", f64("lambda_init", 1.0), f64("growth", 2.0), f64("lambda_max", 1e12),
        f64("lambda_tol_rel", 1e-6), u64("substeps", 4), u64("max_iterations", 30), f64("tol_rel", 1e-10),
        u64("max_backtracks", 40)},
    &ruin_load,
    "Ruin-load bracket of the single load case: the multiplier grows by `growth` from `lambda_init`,\n"
    "then bisects until the bracket is `lambda_tol_rel` wide. Returns `RuinLoad`."};

Ref solve_second_order(const PyModel& self, std::uint64_t case_position, std::uint64_t max_iterations,
                       double tol_rel_du, double tol_rel_res) {
  return make_instance(second_order_results_class(),
                       engine_call<nl::SecondOrderError>("second-order analysis failed: ", [&] {
                         return nl::solve_second_order(self.model, case_position,
                                                       second_order_options(max_iterations, tol_rel_du, tol_rel_res));
                       }));
}
constexpr Method kSolveSecondOrder{
    Sig{"solve_second_order", u64("case", 0), u64("max_iterations", 30), f64("tol_rel_du", 1e-12),
        f64("tol_rel_res", 1e-10)},
    &solve_second_order,
    "Second-order (P-Delta) solve of load case `case` (0-based, creation order): the geometric\n"
    "stiffness of the current axial forces is updated until the increment and the residual\n"
    "are small. Returns `SecondOrderResults`."};

Ref buckling_lambda_bisection(const PyModel& self, std::uint64_t var_case, std::optional<std::uint64_t> cte_case,
                              double lambda_tol_rel, double lambda_max) {
  const std::optional<std::size_t> constant =
      cte_case ? std::optional<std::size_t>(*cte_case) : std::nullopt;
  return values::f64(engine_call<nl::SecondOrderError>("lambda-bisection failed: ", [&] {
    return nl::buckling_lambda_bisection(self.model, constant, var_case, bisection_options(lambda_tol_rel, lambda_max));
  }));
}
constexpr Method kBucklingLambdaBisection{
    Sig{"buckling_lambda_bisection", u64("var_case", 0), opt_u64("cte_case"), f64("lambda_tol_rel", 1e-12),
        f64("lambda_max", 1e12)},
    &buckling_lambda_bisection,
    "Critical multiplier of the axial forces of case `var_case`, on top of the constant preload\n"
    "of case `cte_case` when given, found by bisection on the inertia of the tangent. Returns a\n"
    "float."};

}  // namespace

std::vector<PyMethodDef> model_nonlinear_methods() {
  return {reader<PyModel, kSolveNonlinear>(), reader<PyModel, kArcLengthTrace>(), reader<PyModel, kRuinLoad>(),
          reader<PyModel, kSolveSecondOrder>(), reader<PyModel, kBucklingLambdaBisection>()};
}

}  // namespace brasquel
