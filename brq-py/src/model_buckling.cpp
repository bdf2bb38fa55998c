// The buckling analyses of `Model`: critical multipliers of a load case, its modes alone or over a
// constant state, and the lateral-torsional buckling of one member.
#include <string>
#include <vector>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/dynamics/buckling.hpp"
#include "brq_py/dynamics.hpp"
#include "brq_py/engine_errors.hpp"
#include "model_methods.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

namespace dyn = brq_analysis::dynamics;
using brq_analysis::AnalysisError;

Ref buckling_loads(const PyModel& self, std::uint64_t ref_case) {
  return values::f64_list(engine_call<AnalysisError>("buckling analysis failed: ",
                                                     [&] { return dyn::buckling_loads(self.model, ref_case); }));
}
constexpr Method kBucklingLoads{Sig{"buckling_loads", u64("ref_case", 0)}, &buckling_loads,
                                "Critical multipliers \u03bb, ascending, of the axial forces of the load case at\n"
                                "position `ref_case`."};

Ref modes(const PyModel& self, std::optional<std::size_t> cte_case, std::size_t var_case) {
  std::vector<dyn::BucklingMode> list;
  try {
    list = dyn::buckling_modes_impl(self.model, cte_case, var_case);
  } catch (const AnalysisError& error) {
    throw verr(error);
  }
  return values::list_of(list, [](const dyn::BucklingMode& m) { return make_instance(buckling_mode_class(), m); });
}

Ref buckling_modes(const PyModel& self, std::uint64_t ref_case) { return modes(self, std::nullopt, ref_case); }
constexpr Method kBucklingModes{Sig{"buckling_modes", u64("ref_case", 0)}, &buckling_modes,
                                "`buckling_loads` with the unit-crest mode shapes: one `BucklingMode` each."};

Ref buckling_modes_two_state(const PyModel& self, std::uint64_t cte_case, std::uint64_t var_case) {
  return modes(self, cte_case, var_case);
}
constexpr Method kBucklingModesTwoState{
    Sig{"buckling_modes_two_state", u64("cte_case"), u64("var_case")}, &buckling_modes_two_state,
    "Modes of [K - KG(N_cte)]\u00b7x = \u03bb\u00b7KG(N_var)\u00b7x: case `var_case` scaled on top of the\n"
    "constant case `cte_case`."};

Ref lateral_torsional_buckling(const PyModel& self, const std::vector<std::int64_t>& member_bars,
                               std::uint64_t ref_case) {
  return make_instance(ltb_result_class(), engine_call<AnalysisError>("LTB analysis failed: ", [&] {
                         return dyn::lateral_torsional_buckling(self.model, member_bars, ref_case);
                       }));
}
constexpr Method kLateralTorsionalBuckling{
    Sig{"lateral_torsional_buckling", arg("member_bars", convert::i64_list), u64("ref_case", 0)},
    &lateral_torsional_buckling,
    "Lateral-torsional buckling of the straight member `member_bars` (in chain order) under the\n"
    "major-axis moment of load case `ref_case`. Returns `LtbResult`."};

}  // namespace

std::vector<PyMethodDef> model_buckling_methods() {
  return {reader<PyModel, kBucklingLoads>(), reader<PyModel, kBucklingModes>(),
          reader<PyModel, kBucklingModesTwoState>(), reader<PyModel, kLateralTorsionalBuckling>()};
}

}  // namespace brasquel
