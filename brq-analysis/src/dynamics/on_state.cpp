// Modal and buckling analyses about a saved tangent.
#include "brq_analysis/dynamics/on_state.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_assembly/bar_kinematics.hpp"
#include "brq_model/number_text.hpp"
#include "buckling_common.hpp"
#include "dense_model.hpp"
#include "modal_common.hpp"
#include "static/assembly_step.hpp"

namespace brq_analysis::dynamics {
namespace {

using brq_analysis::detail::assembly_step;

constexpr const char* kModalCableSubject = "modal analysis about a saved tangent (consistent-mass eigenproblem)";
constexpr const char* kModalCableRemedy =
    "TangentState::of_cable_state — the cable-aware coupled tangent (E11; docs/21 s.5.4 rule 1 amendment)";
constexpr const char* kBucklingCableSubject = "the staged buckling pencil (K_T, KG)";
constexpr const char* kBucklingCableRemedy =
    "a cable-aware geometric stiffness on a converged solve_cable_static state (docs/21 s.5.4 rule 11)";

void check_free_count(std::size_t saved, std::size_t rebuilt, const char* analysis) {
  if (saved != rebuilt)
    detail::refuse(brq_model::fmt("{}: the saved tangent has {} free DOFs but the rebuilt working model has {} — the "
                                  "tangent does not belong to this provenance",
                                  analysis, saved, rebuilt));
}

// K_T made dense, less K_G(N_state) when the state carries any axial force. A non-finite entry
// (from the saved operator or the state) is refused: the eigen solvers would read it as a zero
// frequency or no mode at all.
DenseMatrix state_stiffness(const tangent::TangentState& tangent, const std::vector<double>& n_state,
                            std::span<const brq_assembly::BarKinematics> bars, const brq_assembly::DofMap& dofs,
                            const brq_assembly::NodeRotations& rotations, std::string_view nonfinite) {
  DenseMatrix k = detail::dense_from_csc(tangent.operator_);
  if (std::any_of(n_state.begin(), n_state.end(), [](double v) { return v != 0.0; }))
    detail::subtract(k, detail::geometric(bars, dofs, n_state, rotations));
  if (!std::all_of(k.values.begin(), k.values.end(), [](double v) { return std::isfinite(v); }))
    detail::refuse(std::string(nonfinite));
  return k;
}

}  // namespace

OnStateOperators on_state_operators(const brq_model::Model& model, const tangent::TangentState& tangent) {
  tangent::check_consumable(model, tangent.provenance);
  OnStateOperators ops{tangent::resolve_working_model(model, tangent.provenance), {}, {}, {}, {}, {}};
  const brq_model::Model& working = ops.working.get();
  if (!std::holds_alternative<tangent::source::CableState>(tangent.provenance.source))
    refuse_cable_elements(working, kModalCableSubject, kModalCableRemedy);
  ops.index = validate_for_analysis(working);
  ops.dofs = assembly_step([&] { return brq_assembly::DofMap::build(working, ops.index); });
  check_free_count(tangent.n_free(), ops.dofs.n_free, "on-state analysis");
  detail::check_dense_order(ops.dofs.n_free, detail::modal_road(kModalCableSubject).order_refusal);
  ops.rotations = brq_assembly::node_rotations(working, ops.index);
  const auto bars = assembly_step([&] { return brq_assembly::bar_kinematics(working, ops.index, ops.rotations); });
  const std::vector<double> n_state = tangent::state_axial_field(model.bars, working.bars, tangent.state);
  ops.stiffness = state_stiffness(tangent, n_state, bars, ops.dofs, ops.rotations,
                                  detail::modal_road(kModalCableSubject).nonfinite_stiffness);
  ops.mass = assembly_step([&] { return brq_assembly::assemble_mass(bars, ops.dofs, ops.rotations); });
  return ops;
}

ModalResult modal_analysis_on_state(const brq_model::Model& model, const tangent::TangentState& tangent,
                                    std::span<const NodalMass> nodal_masses) {
  OnStateOperators ops = on_state_operators(model, tangent);
  detail::add_nodal_masses(ops.mass, ops.index, ops.dofs, ops.rotations, nodal_masses);
  return detail::modes_of(ops.working.get().nodes, ops.index, ops.dofs, ops.rotations, std::move(ops.stiffness),
                          ops.mass, detail::kMassNotPositiveLumped);
}

std::vector<double> modal_frequencies_on_state(const brq_model::Model& model, const tangent::TangentState& tangent) {
  const OnStateOperators ops = on_state_operators(model, tangent);
  const std::optional<std::vector<double>> values = generalized_eigenvalues_sym(ops.stiffness, ops.mass);
  if (!values) detail::refuse(detail::kMassNotPositiveConsistent);
  return detail::omegas_of(*values);
}

std::vector<BucklingMode> buckling_on_state(const brq_model::Model& model, const tangent::TangentState& tangent,
                                            std::span<const brq_model::Load> add_loads) {
  tangent::check_consumable(model, tangent.provenance);
  const tangent::WorkingModel working = tangent::resolve_working_model(model, tangent.provenance);
  refuse_cable_elements(working.get(), kBucklingCableSubject, kBucklingCableRemedy);

  brq_model::Model pattern = brq_model::clone_without_cases(working.get());
  pattern.load_cases.push_back({1, std::nullopt, std::vector<brq_model::Load>(add_loads.begin(), add_loads.end())});
  const StaticPipeline pipe = StaticPipeline::build_prevalidated(pattern, validate_for_analysis(pattern));
  check_free_count(tangent.n_free(), pipe.dofs.n_free, "buckling-on-state");
  detail::check_dense_order(pipe.dofs.n_free, "buckling: dense eigenproblem of order {} exceeds the limit of {}");

  const std::vector<double> n_add = detail::axial_field(pipe.solve_cases(pattern, pattern.load_cases).cases[0]);
  if (std::all_of(n_add.begin(), n_add.end(), [](double v) { return v == 0.0; }))
    detail::refuse(
        "buckling-on-state: the additional load produces zero axial force in every active bar — there is no "
        "geometric stiffness to amplify (NOTE: the legacy solver substitutes a uniform unit compression here; "
        "brasquel rejects by design — pass an explicit non-zero additional load)");

  const std::vector<double> n_state = tangent::state_axial_field(model.bars, working.get().bars, tangent.state);
  const DenseMatrix k_s = state_stiffness(tangent, n_state, pipe.bars, pipe.dofs, pipe.rotations,
                                          "buckling-on-state: stiffness matrix has a non-finite entry");
  const DenseMatrix kg_add = detail::geometric(pipe, n_add);
  const std::optional<GeneralizedEigen> eigen = generalized_eigen_sym(kg_add, k_s);
  if (!eigen)
    detail::refuse(
        "buckling-on-state: K − KG(state) is not positive-definite — the structure is already unstable under the "
        "locked-in stage state alone");

  return detail::modes_above_cut(*eigen, pipe.dofs, pipe.rotations);
}

}  // namespace brq_analysis::dynamics
