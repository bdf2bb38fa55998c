// Recovery of one solved load case: full displacements, support reactions and one bar record
// per bar with what force_at, forces_at and local_disp_at need between the ends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "brq_analysis/results/case_result.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_assembly/bar_kinematics.hpp"
#include "brq_assembly/dof_map.hpp"
#include "brq_assembly/node_rotations.hpp"
#include "brq_elements/matrix12.hpp"
#include "brq_model/model.hpp"

namespace brq_analysis {

// span[axis][k]: coefficient of ξ^k of the full-length load density along local axis x, y, z.
using SpanLoad = std::array<std::array<double, 3>, 3>;

// Six displacements per node in global axes: the solution on free components, prescribed values
// on theirs (a later pair wins), the rest 0, then each rotated node turned from its support frame.
std::vector<double> scatter_full_displacements(const brq_assembly::DofMap& dofs,
                                               const brq_assembly::NodeRotations& rotations,
                                               std::span<const double> solution,
                                               std::span<const Prescribed> prescribed);

// The same for the node at position `node` alone.
std::array<double, 6> node_displacements(const brq_assembly::DofMap& dofs,
                                         const brq_assembly::NodeRotations& rotations,
                                         std::span<const double> solution,
                                         std::span<const Prescribed> prescribed, std::size_t node);

struct BarEndState {
  brq_elements::Vec12 d_local{};  // end displacements, local axes (after the rigid offsets)
  brq_elements::Vec12 f_k{};      // k_local · d_local
  brq_elements::Vec12 nodal{};    // f_k as forces on the nodes, global axes, through the offsets
};

// From the twelve global displacements of the bar's origin and extremity nodes.
BarEndState recover_bar_forces(const brq_assembly::BarKinematics& bar, const brq_elements::Vec12& d);

// What one bar record is built from besides the bar's kinematics.
struct BarRecordInput {
  const brq_model::Bar& bar;                   // its id and soil bed
  brq_elements::Vec12 d{};                     // global displacements of its origin, extremity nodes
  brq_elements::Vec12 fixed_end{};             // local fixed-end forces, releases condensed
  const brq_elements::StepLoads* released = nullptr;  // loads met by its condensation, if loaded
  const SpanLoad* span = nullptr;              // full-length load polynomials, if any
  const std::vector<BarLocalLoad>* local = nullptr;  // concentrated and part-length loads, if any
  const std::vector<BarImposed>* imposed = nullptr;  // imposed deformations between the ends, if any
};

struct BarRecord {
  BarForces forces;
  brq_elements::Vec12 nodal{};  // the elastic end forces on the nodes, global axes (reactions)
};

// The bar's record for one case: end forces of the elastic bar and of its soil bed less the
// fixed-end forces, end displacements with the released rotations recovered, and what the
// evaluation between the ends needs (span loads, local loads, the bed's reaction, E·A, G·J).
BarRecord bar_record(const brq_assembly::BarKinematics& kin, const BarRecordInput& in);
// The bar's fields that do not depend on the case.
BarConstants bar_constants(const brq_assembly::BarKinematics& kin, const brq_model::Bar& bar);
// Those of every bar, model bar order (`bars` and the model's bars one to one).
BarTable bar_table(const brq_model::Model& model, std::span<const brq_assembly::BarKinematics> bars);
// Where every bar reads its end displacements from its nodes', bar order.
BarPlacements bar_placements(std::span<const brq_assembly::BarKinematics> bars);
// The same record in its parts for the case: the end state written into `ends`, the loads into
// `loading` (its position untouched, its fields as a default-constructed one's before) when the
// bar has any; returns whether it has, and the nodal forces through `nodal`.
bool fill_bar_case(const brq_assembly::BarKinematics& kin, const BarRecordInput& in, BarEnds& ends,
                   BarLoading& loading, brq_elements::Vec12& nodal);

// A span load density in local axes; Projected scales by the sine of its angle to the bar axis.
std::array<double, 3> span_load_to_local(const brq_model::F3& q, brq_model::LoadFrame frame,
                                         const brq_elements::Mat3& bar_frame);

// The maps a batch shares: bar id → bar position, bar position → frame. Empty when no load of
// the batch needs them.
struct BarMaps {
  std::unordered_map<std::int64_t, std::size_t> bar_position;
  std::vector<brq_elements::Mat3> frames;
  bool empty() const { return frames.empty(); }
};

// True when a load contributes to the span polynomials (full-length distributed loads).
bool has_span_polynomial(const brq_model::Load& load);
// True when a load is concentrated or covers part of a bar only.
bool has_local_bar_load(const brq_model::Load& load);
// True when a load imposes strains or dislocations on a bar.
bool has_imposed_deformation(const brq_model::Load& load);

BarMaps build_bar_maps(const brq_model::Model& model,
                       std::span<const brq_assembly::BarKinematics> bars);

// (bar position, full-length load polynomials) of each bar a case loads so, by ascending position.
using SpanLoads = std::vector<std::pair<std::size_t, SpanLoad>>;

// The case's full-length load polynomials, for the bars below `bar_count` that any such load
// reaches (the other bars have none); loads on bars missing from the maps are skipped.
SpanLoads span_load_polynomials(std::size_t bar_count, std::span<const brq_assembly::BarKinematics> bars,
                                std::span<const brq_model::Load> loads, const BarMaps& maps);

// (bar position, its concentrated and part-length loads in local axes, list order) of each bar
// below `bar_count` that has any, by ascending position; loads on bars missing from the maps are
// skipped.
using LocalLoads = std::vector<std::pair<std::size_t, std::vector<BarLocalLoad>>>;
LocalLoads bar_local_loads(std::size_t bar_count, std::span<const brq_model::Load> loads, const BarMaps& maps);

// (bar position, the deformations its imposed strains and dislocations add between its ends, in
// list order) of each bar below `bar_count` that has any, by ascending position: on a bar of
// constant section only the strains that are not linear over the whole bar and the
// dislocations, on a varying one every strain. Loads on bars missing from the maps are skipped.
using ImposedLoads = std::vector<std::pair<std::size_t, std::vector<BarImposed>>>;
ImposedLoads bar_imposed_deformations(std::size_t bar_count, std::span<const brq_assembly::BarKinematics> bars,
                                      std::span<const brq_model::Load> loads, const BarMaps& maps);

// A case's applied loads on the nodes (six per node, global axes) as the reactions read them:
// (index, value) of every entry that is not +0.0, by ascending index. Subtracting +0.0 leaves any
// value as it is, so the reactions come out bit for bit as from the full vector.
using AppliedLoads = std::vector<std::pair<std::size_t, double>>;
AppliedLoads applied_loads(std::span<const double> full);

// Everything the recovery of one case of a batch reads; shared read-only by the workers.
struct RecoveryBatch {
  const StaticPipeline& pipeline;
  const brq_model::Model& model;
  std::span<const brq_model::LoadCase> cases;
  const SolutionMatrix& u;
  const CaseLoads& loads;
  const BarMaps& maps;
  // The cases' full displacements when already scattered from `u` (one per case of the batch,
  // each moved into its result as its case starts); null: scattered from `u` there.
  std::vector<std::vector<double>>* u_full = nullptr;
  // Arrays reserved for the cases' bar end forces in the placed form (one per case of the batch,
  // each moved into its result as its case starts; a missing or short one is reserved there);
  // null: reserved there.
  std::vector<std::vector<EndForces>>* records = nullptr;
  // The cases' applied loads in place of `loads.full` (one per case of the batch); null: read
  // from `loads.full`.
  const std::vector<AppliedLoads>* applied = nullptr;
  // The bars' constants, shared by the cases' records; null: made for each block of cases.
  std::shared_ptr<const BarTable> table;
  // Set: the records take the placed form (BarRecords::placed), these the bars' placements.
  std::shared_ptr<const BarPlacements> placements;
};

// The result of case `position` of the batch (finiteness is checked by the caller).
CaseResult recover_case(const RecoveryBatch& batch, std::size_t position);
// The results of cases [first, first + count) of the batch, each computed exactly as by
// recover_case, the bars walked in runs, each run read once for the whole block. When
// `overflowed_bars` is given, it receives for each case the position of its first bar whose end
// forces or span load polynomial are not finite (the bar count when none).
std::vector<CaseResult> recover_case_block(const RecoveryBatch& batch, std::size_t first, std::size_t count,
                                           std::vector<std::size_t>* overflowed_bars = nullptr);

}  // namespace brq_analysis
