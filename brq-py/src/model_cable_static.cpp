// `Model.solve_cable_static` and `Model.solve_cable_static_about`: coupled frame and catenary
// statics from the undeformed state or from a given displacement state.
#include <string>
#include <vector>

#include "analysis_options.hpp"
#include "brq_analysis/cable_static/cable_static_error.hpp"
#include "brq_py/engine_errors.hpp"
#include "brq_py/nonlinear.hpp"
#include "model_methods.hpp"

namespace brasquel {

namespace {

namespace cs = brq_analysis::cable_static;

Ref solve_cable_static(const PyModel& self, std::uint64_t max_iterations, double tol_rel, std::uint64_t substeps) {
  return make_instance(cable_static_results_class(),
                       engine_call<cs::CableStaticError>("cable-static analysis failed: ", [&] {
                         return cs::solve_cable_static_impl(self.model,
                                                            cable_static_options(max_iterations, tol_rel, substeps));
                       }));
}
constexpr Method kSolveCableStatic{
    Sig{"solve_cable_static", u64("max_iterations", 60), f64("tol_rel", 1e-10), u64("substeps", 1)},
    &solve_cable_static,
    "Static equilibrium of the frame and its exact catenary cables under the single load case,\n"
    "from the undeformed state. Returns `CableStaticResults`."};

Ref solve_cable_static_about(const PyModel& self, const std::vector<double>& u0, std::uint64_t max_iterations,
                             double tol_rel, std::uint64_t substeps) {
  return make_instance(cable_static_results_class(),
                       engine_call<cs::CableStaticError>("cable-static (about state) failed: ", [&] {
                         return cs::solve_cable_static_impl(self.model,
                                                            cable_static_options(max_iterations, tol_rel, substeps),
                                                            std::span<const double>(u0));
                       }));
}
constexpr Method kSolveCableStaticAbout{
    Sig{"solve_cable_static_about", arg("u0", convert::f64_list), u64("max_iterations", 60), f64("tol_rel", 1e-10),
        u64("substeps", 1)},
    &solve_cable_static_about,
    "The same equilibrium with Newton started from `u0` (six global displacements per node, for\n"
    "instance `CableStaticResults.u_full()`). Returns `CableStaticResults`."};

}  // namespace

std::vector<PyMethodDef> model_cable_static_methods() {
  return {reader<PyModel, kSolveCableStatic>(), reader<PyModel, kSolveCableStaticAbout>()};
}

}  // namespace brasquel
