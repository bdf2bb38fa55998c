// The free-vibration analyses of `Model`: modes with lumped nodal masses or full nodal mass
// blocks, and the circular frequencies alone. Each takes shared access, makes one engine call
// and moves the answer into the Python object.
#include <string>
#include <utility>
#include <vector>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/dynamics/modal.hpp"
#include "brq_py/dynamics.hpp"
#include "brq_py/engine_errors.hpp"
#include "model_methods.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

namespace dyn = brq_analysis::dynamics;

// Every engine refusal, the dense-order limit included, behind one prefix.
template <typename Run>
auto modal_engine(Run&& run) -> decltype(run()) {
  return engine_call<brq_analysis::AnalysisError>("modal analysis failed: ", run);
}

Ref modal_analysis(const PyModel& self, const std::vector<dyn::NodalMass>& masses) {
  return make_instance(modal_result_class(), modal_engine([&] { return dyn::modal_analysis(self.model, masses); }));
}
constexpr Method kModalAnalysis{
    Sig{"modal_analysis", list_or_empty("nodal_masses", nodal_mass_list)}, &modal_analysis,
    "Every mode of the free structure: the consistent mass of the bars plus\n"
    "`(node, [mx, my, mz, Ix, Iy, Iz])` nodal masses. Returns `ModalResult`."};

Ref modal_analysis_full(const PyModel& self, const std::vector<dyn::NodalMassBlock>& blocks) {
  return make_instance(modal_result_class(),
                       modal_engine([&] { return dyn::modal_analysis_full(self.model, blocks); }));
}
constexpr Method kModalAnalysisFull{
    Sig{"modal_analysis_full", list_or_empty("nodal_blocks", nodal_block_list)}, &modal_analysis_full,
    "`modal_analysis` with `(node, block)` nodal masses, `block` a symmetric 6x6 matrix in global\n"
    "DOF order (see `eccentric_point_mass`, `nodal_mass_from_lower`). Returns `ModalResult`."};

Ref modal_frequencies(const PyModel& self) {
  return values::f64_list(modal_engine([&] { return dyn::modal_frequencies(self.model); }));
}
constexpr Method kModalFrequencies{
    Sig{"modal_frequencies"}, &modal_frequencies,
    "Circular frequencies (rad/s), ascending, from the consistent mass alone (needs `rho`)."};

}  // namespace

std::vector<PyMethodDef> model_modal_methods() {
  return {reader<PyModel, kModalAnalysis>(), reader<PyModel, kModalAnalysisFull>(),
          reader<PyModel, kModalFrequencies>()};
}

}  // namespace brasquel
