// Displacements, reactions and bar records of one solved case.
#include "brq_analysis/case_recovery.hpp"

#include <algorithm>
#include <stdexcept>

namespace brq_analysis {
namespace {

// Stride of one node's block in the full displacement and reaction vectors.
constexpr std::size_t kDofs = brq_assembly::kDofsPerNode;

// Support frame → global: u ← R6 · u on the node's six entries.
void rotate_node(const brq_assembly::Mat6& r, double* u) {
  // The product is built apart from u and copied back, because u is both the input and the output.
  std::array<double, 6> out{};
  for (std::size_t i = 0; i < 6; ++i)
    for (std::size_t j = 0; j < 6; ++j) out[i] += r[6 * i + j] * u[j];
  std::copy(out.begin(), out.end(), u);
}

// Applies the 3×3 frame to each of the four 3-vectors of a bar's end displacements or forces.
// to_global applies its transpose in the same way.
brq_elements::Vec12 to_local(const brq_elements::Mat3& r, const brq_elements::Vec12& g) {
  brq_elements::Vec12 out{};
  for (std::size_t block = 0; block < 4; ++block)
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) out[3 * block + i] += r[3 * i + j] * g[3 * block + j];
  return out;
}

brq_elements::Vec12 to_global(const brq_elements::Mat3& r, const brq_elements::Vec12& l) {
  brq_elements::Vec12 out{};
  for (std::size_t block = 0; block < 4; ++block)
    for (std::size_t j = 0; j < 3; ++j)
      for (std::size_t i = 0; i < 3; ++i) out[3 * block + j] += r[3 * i + j] * l[3 * block + i];
  return out;
}

// Multiplies by the transpose of t, carrying bar-end forces back through the rigid offsets onto
// the nodes.
brq_elements::Vec12 transposed_times(const brq_elements::Mat12& t, const brq_elements::Vec12& v) {
  brq_elements::Vec12 out{};
  for (std::size_t j = 0; j < 12; ++j)
    for (std::size_t i = 0; i < 12; ++i) out[j] += t[12 * i + j] * v[i];
  return out;
}

}  // namespace

// Free DOFs take their solved value, and unmapped DOFs stay 0. Prescribed values then overwrite
// their entries, and at() throws on an index past the vector. Rotation comes last, so prescribed
// values are read in the node's support frame along with the solved ones.
std::vector<double> scatter_full_displacements(const brq_assembly::DofMap& dofs,
                                               const brq_assembly::NodeRotations& rotations,
                                               std::span<const double> solution,
                                               std::span<const Prescribed> prescribed) {
  std::vector<double> u(kDofs * dofs.n_nodes, 0.0);
  const std::size_t n = std::min(u.size(), dofs.map.size());
  for (std::size_t k = 0; k < n; ++k)
    if (const auto& eq = dofs.map[k]) u[k] = solution[*eq];
  for (const auto& [k, value] : prescribed) u.at(k) = value;
  const std::size_t nodes = std::min(rotations.size(), dofs.n_nodes);
  for (std::size_t p = 0; p < nodes; ++p)
    if (rotations[p]) rotate_node(*rotations[p], u.data() + kDofs * p);
  return u;
}

// The single-node form of scatter_full_displacements, in the same order. map.at throws for a node
// beyond the map.
std::array<double, 6> node_displacements(const brq_assembly::DofMap& dofs,
                                         const brq_assembly::NodeRotations& rotations,
                                         std::span<const double> solution,
                                         std::span<const Prescribed> prescribed, std::size_t node) {
  std::array<double, 6> u{};
  const std::size_t first = kDofs * node;
  for (std::size_t c = 0; c < kDofs; ++c)
    if (const auto& eq = dofs.map.at(first + c)) u[c] = solution[*eq];
  for (const auto& [k, value] : prescribed)
    if (k >= first && k < first + kDofs) u[k - first] = value;
  if (node < rotations.size() && rotations[node]) rotate_node(*rotations[node], u.data());
  return u;
}

// d holds the origin node's six entries, then the extremity's. f_k is the local stiffness times
// the local end displacements. nodal is that force turned back to global and moved onto the nodes,
// ready to be summed into the reactions.
BarEndState recover_bar_forces(const brq_assembly::BarKinematics& bar, const brq_elements::Vec12& d) {
  BarEndState state;
  // Node displacements → bar-end displacements through the rigid offsets.
  const brq_elements::Vec12 ends = bar.ecc ? brq_elements::matvec12(*bar.ecc, d) : d;
  state.d_local = to_local(bar.frame, ends);
  state.f_k = brq_elements::matvec12(bar.k_local, state.d_local);
  const brq_elements::Vec12 global = to_global(bar.frame, state.f_k);
  state.nodal = bar.ecc ? transposed_times(*bar.ecc, global) : global;
  return state;
}

CaseResult recover_case(const RecoveryBatch& batch, std::size_t a) {
  const StaticPipeline& pipe = batch.pipeline;
  const brq_model::LoadCase& load_case = batch.cases[a];
  CaseResult result;
  result.u_full = scatter_full_displacements(pipe.dofs, pipe.rotations, batch.u.column(a),
                                             batch.loads.prescribed.at(a));
  const std::size_t bar_count = batch.model.bars.size();
  const auto spans = span_load_polynomials(bar_count, pipe.bars, load_case.loads, batch.maps);
  const auto locals = bar_local_loads(bar_count, load_case.loads, batch.maps);
  const auto& fixed_end = batch.loads.bar_equiv.at(a);

  // Collects every bar's nodal forces for the reaction balance below.
  std::vector<double> acc(result.u_full.size(), 0.0);
  result.bar_forces.reserve(pipe.bars.size());
  for (std::size_t b = 0; b < pipe.bars.size(); ++b) {
    const brq_assembly::BarKinematics& bar = pipe.bars[b];
    const std::size_t o = kDofs * bar.node_or, e = kDofs * bar.node_ex;
    brq_elements::Vec12 d{};
    for (std::size_t c = 0; c < kDofs; ++c) {
      d[c] = result.u_full.at(o + c);
      d[kDofs + c] = result.u_full.at(e + c);
    }
    const BarEndState state = recover_bar_forces(bar, d);
    for (std::size_t c = 0; c < kDofs; ++c) {
      acc[o + c] += state.nodal[c];
      acc[e + c] += state.nodal[kDofs + c];
    }
    BarForces forces;
    forces.bar = batch.model.bars.at(b).id;
    forces.length = bar.length;
    const brq_elements::Vec12& fef = fixed_end.at(b);
    // Stiffness forces minus the fixed-end forces of the case's bar loads, giving the bar's actual
    // end forces.
    for (std::size_t k = 0; k < 12; ++k) forces.f_local[k] = state.f_k[k] - fef[k];
    forces.d_local = state.d_local;
    forces.eiy = bar.e * bar.iy;
    forces.eiz = bar.e * bar.iz;
    // With no shear area the rigidity is 0, and the bar-force evaluation then adds no shear
    // deformation.
    forces.gasy = bar.sy ? bar.g * *bar.sy : 0.0;
    forces.gasz = bar.sz ? bar.g * *bar.sz : 0.0;
    // Bars past the end of either list keep a default span load or no local loads.
    if (spans && b < spans->size()) forces.span_load = (*spans)[b];
    if (locals && b < locals->size()) forces.local_loads = (*locals)[b];
    result.bar_forces.push_back(std::move(forces));
  }

  // Σ bar end forces − applied load = the force supports, springs and soil put on each node.
  const std::vector<double>& full = batch.loads.full.at(a);
  const std::size_t n = std::min(acc.size(), full.size());
  for (std::size_t k = 0; k < n; ++k) acc[k] -= full[k];
  result.reactions = std::move(acc);
  result.case_id = load_case.id;
  result.non_superposable = false;
  return result;
}

}  // namespace brq_analysis
