// `Model` methods of the contact and soil nonlinearities: DECOL uplift with support yield caps,
// nonlinear Winkler springs and distributed pseudo-plastic soil, each with its production
// iteration cap or a given one.
#include <optional>
#include <string>
#include <vector>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/nonlinear/plastic_soil.hpp"
#include "brq_analysis/nonlinear/uplift.hpp"
#include "brq_py/engine_errors.hpp"
#include "brq_py/nonlinear.hpp"
#include "brq_py/results.hpp"
#include "model_methods.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_analysis::AnalysisError;
using brq_analysis::SupportYieldCap;
using Cap = std::optional<std::uint64_t>;

std::vector<SupportYieldCap> cap_list(PyObject* object) {
  return convert::list(object, copy_arg<SupportYieldCap, support_yield_cap_class>);
}

brq_analysis::UpliftResults uplift_solve(const PyModel& self, const std::vector<SupportYieldCap>& caps, Cap cap,
                                         const char* prefix) {
  return engine_call<AnalysisError>(
      prefix, [&] { return brq_analysis::solve_static_uplift_plastic_capped(self.model, caps, cap); });
}

Ref uplift(const PyModel& self, const std::vector<SupportYieldCap>& caps, Cap cap, const char* prefix) {
  return make_results(uplift_solve(self, caps, cap, prefix).results);
}
Ref uplift_plastic(const PyModel& self, const std::vector<SupportYieldCap>& caps, Cap cap, const char* prefix) {
  brq_analysis::UpliftResults out = uplift_solve(self, caps, cap, prefix);
  return values::tuple(make_results(std::move(out.results)), values::f64_list(out.offsets));
}

Ref solve_uplift(const PyModel& self) { return uplift(self, {}, std::nullopt, "uplift analysis failed: "); }
constexpr Method kSolveUplift{
    Sig{"solve_uplift"}, &solve_uplift,
    "Static solve with DECOL unilateral supports by an active set (production iteration cap).\n"
    "Returns `Results`."};

Ref solve_uplift_capped(const PyModel& self, Cap cap) {
  return uplift(self, {}, cap, "uplift (capped) analysis failed: ");
}
constexpr Method kSolveUpliftCapped{
    Sig{"solve_uplift_capped", opt_u64("cap")}, &solve_uplift_capped,
    "`solve_uplift` with `cap` active-set passes per load case (None: the production cap)."};

Ref solve_uplift_plastic(const PyModel& self, const std::vector<SupportYieldCap>& caps) {
  return uplift_plastic(self, caps, std::nullopt, "plastic-uplift analysis failed: ");
}
constexpr Method kSolveUpliftPlastic{
    Sig{"solve_uplift_plastic", arg("caps", cap_list)}, &solve_uplift_plastic,
    "DECOL supports and `SupportYieldCap` caps: `(Results, offsets)`, one final plastic offset per\n"
    "cap in input order."};

Ref solve_uplift_plastic_capped(const PyModel& self, const std::vector<SupportYieldCap>& caps, Cap cap) {
  return uplift_plastic(self, caps, cap, "plastic-uplift (capped) analysis failed: ");
}
constexpr Method kSolveUpliftPlasticCapped{
    Sig{"solve_uplift_plastic_capped", arg("caps", cap_list), opt_u64("cap")}, &solve_uplift_plastic_capped,
    "`solve_uplift_plastic` with `cap` active-set passes per load case (None: the production cap)."};

Ref plastic_soil(const PyModel& self, Cap cap, const char* prefix) {
  return make_results(engine_call<AnalysisError>(
      prefix, [&] { return brq_analysis::solve_static_plastic_soil_capped(self.model, self.soil_springs, cap); }));
}

Ref solve_plastic_soil(const PyModel& self) {
  return plastic_soil(self, std::nullopt, "plastic-soil analysis failed: ");
}
constexpr Method kSolvePlasticSoil{
    Sig{"solve_plastic_soil"}, &solve_plastic_soil,
    "Static solve with the nonlinear Winkler springs of `Model.soil_spring` (clamped reactions) by\n"
    "initial-stress passes. Returns `Results`. A load case that no set of springs can carry (a net\n"
    "uplift on springs without tension, a resultant beyond the bed, more than the caps hold) raises\n"
    "ValueError naming the case."};

Ref solve_plastic_soil_capped(const PyModel& self, Cap cap) {
  return plastic_soil(self, cap, "plastic-soil (capped) analysis failed: ");
}
constexpr Method kSolvePlasticSoilCapped{
    Sig{"solve_plastic_soil_capped", opt_u64("cap")}, &solve_plastic_soil_capped,
    "`solve_plastic_soil` with `cap` passes per load case (None: the production cap)."};

Ref plastic_soil_bars(const PyModel& self, Cap cap, const char* prefix) {
  return make_results(engine_call<AnalysisError>(
      prefix, [&] { return brq_analysis::solve_static_plastic_soil_bars_capped(self.model, self.soil_caps, cap); }));
}

Ref solve_plastic_soil_bars(const PyModel& self) {
  return plastic_soil_bars(self, std::nullopt, "distributed plastic-soil analysis failed: ");
}
constexpr Method kSolvePlasticSoilBars{
    Sig{"solve_plastic_soil_bars"}, &solve_plastic_soil_bars,
    "Static solve with the pseudo-plastic bar-soil caps of `Model.bar_soil_plastic` by\n"
    "initial-stress passes. Returns `Results`."};

Ref solve_plastic_soil_bars_capped(const PyModel& self, Cap cap) {
  return plastic_soil_bars(self, cap, "distributed plastic-soil (capped) analysis failed: ");
}
constexpr Method kSolvePlasticSoilBarsCapped{
    Sig{"solve_plastic_soil_bars_capped", opt_u64("cap")}, &solve_plastic_soil_bars_capped,
    "`solve_plastic_soil_bars` with `cap` passes per load case (None: the production cap)."};

}  // namespace

std::vector<PyMethodDef> model_soil_methods() {
  return {reader<PyModel, kSolveUplift>(),         reader<PyModel, kSolveUpliftCapped>(),
          reader<PyModel, kSolveUpliftPlastic>(),  reader<PyModel, kSolveUpliftPlasticCapped>(),
          reader<PyModel, kSolvePlasticSoil>(),    reader<PyModel, kSolvePlasticSoilCapped>(),
          reader<PyModel, kSolvePlasticSoilBars>(), reader<PyModel, kSolvePlasticSoilBarsCapped>()};
}

}  // namespace brasquel
