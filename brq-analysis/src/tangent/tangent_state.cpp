// The three saved-tangent constructors: a linear static case, a staging snapshot, a cable state.
#include "brq_analysis/tangent/tangent_state.hpp"

#include <set>
#include <stdexcept>
#include <string>

#include "../static/assembly_step.hpp"
#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/cable_static/cable_static_error.hpp"
#include "brq_analysis/form_finding/cable_state.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_analysis/tangent/fingerprint.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_assembly/bar_kinematics.hpp"
#include "brq_assembly/global_matrices.hpp"
#include "brq_assembly/node_rotations.hpp"
#include "brq_assembly/springs.hpp"
#include "brq_assembly/triplets.hpp"

namespace brq_analysis::tangent {

namespace {

using detail::assembly_step;

// Shapes a message as an unsupported-assembly AnalysisError, the same kind the assembly steps
// raise.
AnalysisError unsupported(std::string text) {
  return AnalysisError(AnalysisError::Assembly(brq_assembly::AssemblyError::unsupported(std::move(text))));
}

// A TangentRefused error, used when the state exists but the tangent cannot represent it.
AnalysisError refused(std::string reason) { return AnalysisError(AnalysisError::TangentRefused{std::move(reason)}); }

// Keeps the dof map and rotations next to the stiffness, because the cable constructor needs both
// to place cable terms into the frame operator.
struct FrameOperator {
  brq_assembly::DofMap dofs;
  brq_assembly::NodeRotations rotations;
  brq_solver::CscMatrix stiffness;
};

// The linear stiffness of a validated model, over its free dofs.
FrameOperator assemble_frame(const brq_model::Model& model, const brq_model::Index& index,
                             brq_assembly::DofMap dofs) {
  // dofs is moved in first because the steps below read f.dofs. Rotations must exist before bar
  // kinematics, and bars and springs before the stiffness.
  FrameOperator f{std::move(dofs), {}, {}};
  f.rotations = assembly_step([&] { return brq_assembly::node_rotations(model, index); });
  const auto bars = assembly_step([&] { return brq_assembly::bar_kinematics(model, index, f.rotations); });
  const auto springs = assembly_step([&] { return brq_assembly::elastic_springs(model, index); });
  f.stiffness = assembly_step([&] { return brq_assembly::assemble_stiffness(bars, f.dofs, springs); });
  return f;
}

// Validates the model itself and builds its dof map before assembling; the three-argument overload
// trusts the index and map it is given.
FrameOperator assemble_frame(const brq_model::Model& model) {
  const brq_model::Index index = validate_for_analysis(model);
  brq_assembly::DofMap dofs = assembly_step([&] { return brq_assembly::DofMap::build(model, index); });
  return assemble_frame(model, index, std::move(dofs));
}

// Records only the source and the model's fingerprint. With no active set and no section
// overrides, resolve_working_model later returns the model itself.
TangentProvenance whole_model(TangentSource source, const brq_model::Model& model) {
  TangentProvenance p;
  p.source = std::move(source);
  p.model_fingerprint = model_fingerprint(model);
  return p;
}

// The state a linear static result holds must be laid out on this model's nodes and bars.
void check_case_fits(const CaseResult& state, const brq_model::Model& model) {
  // State arrays must match the model's node and bar counts; then each bar_forces entry must name
  // the bar at the same position.
  phasing::check_state_lengths(state, "tangent.state", model);
  if (const auto i = phasing::first_misplaced_bar(state, model)) {
    throw unsupported("tangent: case bar_forces[" + std::to_string(*i) + "] is bar " +
                      std::to_string(state.bar_forces[*i].bar) + " but the model's bar at that position is " +
                      std::to_string(model.bars[*i].id) + " — the results do not belong to this model");
  }
}

}  // namespace

TangentState TangentState::of_static_case(const brq_model::Model& model, const StaticResults& results,
                                          std::size_t case_position) {
  // Rejects a position past the last case, for example position 3 when only 3 cases exist.
  if (case_position >= results.cases.size()) {
    throw unsupported("tangent: case index " + std::to_string(case_position) + " out of range (" +
                      std::to_string(results.cases.size()) + " cases)");
  }
  const CaseResult& state = results.cases[case_position];
  // A combination, staged or nonlinear state is not described by the whole model's linear operator.
  if (state.case_id < 0 || state.non_superposable) {
    throw refused("static case at position " + std::to_string(case_position) + " (case id " +
                  std::to_string(state.case_id) +
                  ") is not a solved linear load case of this model — linearise a staged state through its "
                  "SAUVER snapshot");
  }
  // Assembly validates the model before the state is checked against it, so an invalid model is
  // reported first.
  FrameOperator frame = assemble_frame(model);
  check_case_fits(state, model);
  return TangentState{std::move(frame.stiffness), std::move(frame.dofs), state,
                      whole_model(source::StaticCase{static_cast<std::uint64_t>(state.case_id)}, model)};
}

// Builds a tangent for a staged state. The fingerprint must match the snapshot's. Snapshots with
// support overrides, an open hinge or active cables are refused. The operator is assembled on the
// working model that the snapshot's active set and section overrides produce.
TangentState TangentState::of_phasing_snapshot(const brq_model::Model& model,
                                               const phasing::PhasingSnapshot& snapshot) {
  const std::uint64_t fingerprint = model_fingerprint(model);
  if (fingerprint != snapshot.model_fingerprint) {
    throw AnalysisError(AnalysisError::StructureFingerprintMismatch{snapshot.model_fingerprint, fingerprint});
  }
  if (!snapshot.support_overrides.empty()) {
    throw refused(
        "the snapshot carries ReplaceSupport support overrides, which the staged-tangent active-set provenance "
        "does not represent yet — the rebuilt working model would silently use the pool support definitions");
  }
  // One open hinge is enough to refuse; closed hinges pass.
  for (const phasing::HingeEntry& h : snapshot.hinges) {
    if (!h.closed) {
      throw refused(
          "the snapshot carries an OPEN phase hinge (D5) — the staged-tangent / IL-about surface does not carry "
          "the hinge overlay yet; close the hinge (clavage) or linearize a hinge-free stage");
    }
  }
  if (!snapshot.active_cables.empty()) {
    throw refused(
        "the snapshot carries ACTIVE cable elements (E6), whose coupled-kernel stiffness the staged-tangent "
        "surface does not represent — the saved tangent would silently omit the active cables (lifted by a "
        "cable-aware tangent on a converged cable state, docs/21 s.5.4 rules 1/11)");
  }
  phasing::check_acc_fits(snapshot.acc, model);

  TangentProvenance p;
  p.source = source::Etat{snapshot.label};
  p.active = ActiveSet{snapshot.active_bars, snapshot.active_supports};
  for (const auto& [bar, section] : snapshot.section_overrides)
    p.section_overrides.emplace_back(static_cast<std::uint64_t>(bar), static_cast<std::uint64_t>(section));
  p.model_fingerprint = fingerprint;
  // The resolved WorkingModel is a temporary that lives to the end of this statement, long enough
  // for assembly to use the model it refers to.
  FrameOperator frame = assemble_frame(resolve_working_model(model, p).get());
  return TangentState{std::move(frame.stiffness), std::move(frame.dofs), snapshot.acc, std::move(p)};
}

TangentState TangentState::of_cable_state(const brq_model::Model& model, const StaticResults& results,
                                          const brq_cable::CatenaryOptions& kernel) {
  // A model without cable elements is refused, pointing to of_static_case instead.
  if (model.cable_elements.empty()) {
    throw unsupported(
        "of_cable_state on a cable-free model: the coupled tangent degenerates to the frame operator — use "
        "of_static_case");
  }
  if (results.cases.empty()) throw unsupported("of_cable_state: empty results");
  // Only the first case is linearised; any later cases are ignored.
  const CaseResult& state = results.cases.front();
  const brq_model::Index index = validate_for_analysis(model);
  brq_assembly::DofMap dofs = assembly_step([&] { return brq_assembly::DofMap::build(model, index); });
  // u_full must hold six entries per node; for example, 10 nodes require 60 values.
  const std::size_t required = 6 * model.nodes.size();
  if (state.u_full.size() != required) {
    throw AnalysisError(AnalysisError::SnapshotFieldLength{"cable-state u_full", required, state.u_full.size()});
  }
  FrameOperator frame = assemble_frame(model, index, std::move(dofs));

  std::vector<brq_model::Vec3> coords;
  coords.reserve(model.nodes.size());
  // Reference coordinates in model node order, the order u_full's six-per-node layout is checked
  // against above.
  for (const brq_model::Node& n : model.nodes) coords.push_back(n.pos);
  std::vector<form_finding::CableStateRecord> cables;
  try {
    cables = form_finding::eval_cables_at_state(model.cable_elements, index.nodes, coords, state.u_full, kernel);
  } catch (const cable_static::CableStaticError& e) {
    throw unsupported(std::string("of_cable_state: cable kernel rejected the supplied state (") + e.what() +
                      ") — the results do not belong to this model");
  }
  brq_solver::CscMatrix coupled = assembly_step([&] {
    // Cable tangent terms are combined with the frame stiffness through the node rotations and dof
    // map, then packed as a CSC matrix over the same free dofs.
    const auto triplets =
        form_finding::cable_state_tangent_triplets(frame.stiffness, cables, frame.rotations, frame.dofs.map);
    return brq_assembly::csc_from_triplets(frame.dofs.n_free, triplets);
  });
  // The source keeps the first case's id, and the provenance is the whole model.
  return TangentState{std::move(coupled), std::move(frame.dofs), state,
                      whole_model(source::CableState{static_cast<std::uint64_t>(state.case_id)}, model)};
}

}  // namespace brq_analysis::tangent
