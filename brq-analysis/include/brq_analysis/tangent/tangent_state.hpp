// Saved linearisations of the structure about one equilibrium state: the stiffness in force at
// that state, its numbering, the state and where it comes from, for analyses about that state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "brq_analysis/influence/influence_line.hpp"
#include "brq_analysis/phasing/phasing_snapshot.hpp"
#include "brq_analysis/results/case_result.hpp"
#include "brq_analysis/results/static_results.hpp"
#include "brq_assembly/dof_map.hpp"
#include "brq_cable/kernel.hpp"
#include "brq_model/model.hpp"
#include "brq_solver/csc_matrix.hpp"

namespace brq_analysis::tangent {

// The staged active set, in snapshot order.
struct ActiveSet {
  std::vector<brq_model::Id> bars;
  std::vector<brq_model::Id> supports;  // node ids
  friend bool operator==(const ActiveSet&, const ActiveSet&) = default;
};

namespace source {
struct StaticCase {
  std::uint64_t case_id = 0;
  friend bool operator==(const StaticCase&, const StaticCase&) = default;
};
struct Etat {
  std::string label;
  friend bool operator==(const Etat&, const Etat&) = default;
};
struct CableState {
  std::uint64_t case_id = 0;
  friend bool operator==(const CableState&, const CableState&) = default;
};
}  // namespace source

using TangentSource = std::variant<source::StaticCase, source::Etat, source::CableState>;

// "static_case:{}", "etat:{}", "cable_state:{}".
std::string source_text(const TangentSource& source);

struct TangentProvenance {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> section_overrides;  // (bar, section)
  std::optional<ActiveSet> active;  // absent: the whole model
  TangentSource source;
  std::uint64_t model_fingerprint = 0;
  bool converged = true;
  bool regularized = false;
};

// Built only by the three constructors; never changed afterwards.
struct TangentState {
  brq_solver::CscMatrix operator_;  // the saved operator over the free dofs, order n_free
  brq_assembly::DofMap dofs;        // the numbering it is written in
  CaseResult state;                 // the linearisation state
  TangentProvenance provenance;

  std::size_t n_free() const { return operator_.n; }

  // Case at position `case_position` of a linear static result of this model, with the whole
  // model's linear stiffness. Throws AnalysisError: position out of range; a case that is not a
  // solved linear load case (negative id or non-superposable); model validation; the case's
  // layout ("tangent.state.u_full" …) and bar order; assembly.
  static TangentState of_static_case(const brq_model::Model& model, const StaticResults& results,
                                     std::size_t case_position);

  // A SAUVER snapshot, with the stiffness of the staged working model. Throws AnalysisError:
  // fingerprint, support overrides, open hinge, active cables, the layout and bar order of `acc`,
  // model validation, assembly.
  static TangentState of_phasing_snapshot(const brq_model::Model& model,
                                          const phasing::PhasingSnapshot& snapshot);

  // The first case of a cable-static result, with the coupled frame-plus-cable tangent there.
  // Throws AnalysisError: cable-free model, empty results, validation, displacement length, the
  // cable kernel's rejection of the state, assembly, the sparse build.
  static TangentState of_cable_state(const brq_model::Model& model, const StaticResults& results,
                                     const brq_cable::CatenaryOptions& kernel);
};

// The structure a tangent was taken on: `model` itself without active set or overrides, else an
// owned copy (the staged active working model, then the section rebindings). Never fails.
struct WorkingModel {
  const brq_model::Model* model = nullptr;
  std::optional<brq_model::Model> owned;
  const brq_model::Model& get() const { return owned ? *owned : *model; }
};
WorkingModel resolve_working_model(const brq_model::Model& model, const TangentProvenance& provenance);

// Tension-positive axial force of each working bar (the mean of its two ends), from the state's record
// of the same bar in the pool. Throws AnalysisError: the state's bar count ("tangent.state.bar_forces"),
// a working bar missing from the pool.
std::vector<double> state_axial_field(std::span<const brq_model::Bar> pool,
                                      std::span<const brq_model::Bar> working, const CaseResult& state);

// What every consumer of a tangent checks after its own source test, in this order: the presented
// model's fingerprint, a converged state, no regularisation. Throws AnalysisError.
void check_consumable(const brq_model::Model& model, const TangentProvenance& provenance);

// The influence line of the structure the tangent was linearised on. Throws AnalysisError: a
// cable tangent, a fingerprint mismatch, a state not converged or regularised, and whatever
// influence_line throws.
InfluenceLine influence_line_about(const brq_model::Model& model, const TangentState& tangent,
                                   const InfluenceEffect& effect,
                                   std::span<const std::uint64_t> load_nodes, std::size_t load_comp);

}  // namespace brq_analysis::tangent
