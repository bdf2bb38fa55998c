// Products about a saved cable tangent: the gate, then one fresh LDLᵀ factorisation of the saved
// operator and one solve per call.
#include "brq_analysis/suspension/tangent_products.hpp"

#include <string>
#include <variant>

#include "brq_analysis/analysis_error.hpp"
#include "brq_analysis/static/case_recovery.hpp"
#include "brq_analysis/suspension/suspension_error.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_assembly/load_vectors.hpp"
#include "brq_model/model_error.hpp"
#include "brq_model/validate.hpp"
#include "brq_solver/sparse_ldlt.hpp"

namespace brq_analysis::suspension {

namespace {

using E = SuspensionError;

// Wraps the payload in an AnalysisError inside a TangentConsumer error and throws it. Being
// noreturn lets it end value-returning paths, such as the catch branch of assembly below.
[[noreturn]] void consumer_failure(AnalysisError::Payload payload) {
  throw E(E::TangentConsumer{AnalysisError(std::move(payload))});
}

// Runs one assembly step and returns whatever it returns. An AssemblyError is rethrown as a
// TangentConsumer failure, so callers of this file see only SuspensionError.
template <typename Step>
auto assembly(Step&& step) -> decltype(step()) {
  try {
    return step();
  } catch (const brq_assembly::AssemblyError& e) {
    consumer_failure(AnalysisError::Assembly(e));
  }
}

// K_T⁻¹·rhs in place, factored afresh.
void solve_saved(const tangent::TangentState& tangent, std::vector<double>& rhs) {
  // The saved operator is factored again on every call; nothing is cached between calls. A failed
  // factorisation surfaces as a TangentConsumer Solve error.
  auto factor = brq_solver::SparseLdlt::factor(tangent.operator_);
  if (!factor) consumer_failure(AnalysisError::Solve(factor.error()));
  // rhs is overwritten by the solution, so it must be laid out over the operator's free dofs.
  brq_solver::SparseLdlt::solve_in_place(factor.value(), {rhs.data(), rhs.size(), 1});
}

}  // namespace

// Gate and set-up shared by both products. It refuses anything but a CableState tangent, then runs
// check_consumable (fingerprint, converged, not regularised). It then rebuilds the index, dof map,
// rotations and bar kinematics on the working model that the provenance resolves to.
ConsumerRim consumer_rim(const brq_model::Model& model, const tangent::TangentState& tangent) {
  const tangent::TangentProvenance& p = tangent.provenance;
  if (!std::holds_alternative<tangent::source::CableState>(p.source)) throw E(E::NotCableTangent{});
  try {
    // Errors raised by the consumable check are already AnalysisError, so they are wrapped
    // directly rather than through consumer_failure.
    tangent::check_consumable(model, p);
  } catch (const AnalysisError& e) {
    throw E(E::TangentConsumer{e});
  }
  ConsumerRim rim{tangent::resolve_working_model(model, p), {}, {}, {}, {}};
  // Taken from the rim's own WorkingModel, so it refers to the model the rim carries.
  const brq_model::Model& working = rim.working.get();
  try {
    rim.index = brq_model::validate(working);
  } catch (const brq_model::ModelError& e) {
    consumer_failure(AnalysisError::Model(e));
  }
  rim.dofs = assembly([&] { return brq_assembly::DofMap::build(working, rim.index); });
  // The saved operator is square over the tangent's free dofs. A working model that numbers a
  // different count could not be solved against it, so the gate stops here.
  if (rim.dofs.n_free != tangent.n_free()) throw E(E::FreeDofMismatch{tangent.n_free(), rim.dofs.n_free});
  // Rotations are built before bar kinematics because bar_kinematics consumes them.
  rim.rotations = assembly([&] { return brq_assembly::node_rotations(working, rim.index); });
  rim.bars = assembly([&] { return brq_assembly::bar_kinematics(working, rim.index, rim.rotations); });
  return rim;
}

// Linear response to a load case about the saved tangent: assemble the case's right-hand side on
// the working model, solve it against the saved operator, and expand to the full per-node vector.
std::vector<double> linearized_increment_about(const brq_model::Model& model, const tangent::TangentState& tangent,
                                               const brq_model::LoadCase& load_case) {
  const ConsumerRim rim = consumer_rim(model, tangent);
  brq_assembly::LoadVectors loads = assembly(
      [&] { return brq_assembly::assemble_loads(load_case, rim.index, rim.bars, rim.dofs, rim.rotations); });
  // The solve forms only K_T⁻¹·rhs with no prescribed part, so a case with prescribed
  // displacements is refused.
  if (!loads.prescribed.empty()) throw E(E::PrescribedDisplacements{});
  solve_saved(tangent, loads.rhs);
  // The empty last argument matches the refusal above: no prescribed values are scattered.
  return scatter_full_displacements(rim.dofs, rim.rotations, loads.rhs, {});
}

// Whole influence line with a single solve. The observed component is written as a load g, K_T·y =
// g is solved, and each load node's entry of y is read. This relies on the symmetric operator that
// the LDLᵀ factorisation assumes.
InfluenceLine cable_influence_about(const brq_model::Model& model, const tangent::TangentState& tangent,
                                    brq_model::Id observed, std::size_t comp,
                                    std::span<const std::uint64_t> load_nodes, std::size_t load_comp) {
  // Only translation components 0, 1 or 2 are accepted, for both the observed and the load side.
  if (comp > 2 || load_comp > 2) throw E(E::BadOptions{"cable_influence_about: components must be translations 0..3"});
  if (load_nodes.empty()) throw E(E::BadOptions{"cable_influence_about: empty load-node sweep"});
  const ConsumerRim rim = consumer_rim(model, tangent);
  // Maps a model id to its position in the working model's index; an id absent from the working
  // model throws MissingNode.
  const auto position = [&](brq_model::Id node) {
    const auto found = rim.index.nodes.find(node);
    if (found == rim.index.nodes.end()) throw E(E::MissingNode{node});
    return found->second;
  };
  const std::size_t target = position(observed);
  std::vector<std::size_t> loaded;
  loaded.reserve(load_nodes.size());
  // Every load node is resolved before the solve, so a bad id fails before any factorisation is
  // done.
  for (const std::uint64_t node : load_nodes) loaded.push_back(position(static_cast<brq_model::Id>(node)));

  // Adjoint load: the observed global component as a functional of the support-frame dofs.
  std::vector<double> g(rim.dofs.n_free, 0.0);
  bool written = false;
  const auto& rotation = rim.rotations[target];
  for (std::size_t j = 0; j < 6; ++j) {
    // Row comp of the node's 6-wide rotation, read row-major, gives the global component in terms
    // of the node's support-frame dofs. Without a rotation the row is the identity: for comp = 1
    // only j = 1 gets 1.0.
    const double entry = rotation ? (*rotation)[6 * comp + j] : (j == comp ? 1.0 : 0.0);
    const auto equation = rim.dofs.map[6 * target + j];
    // Zero coefficients and blocked dofs, those with no equation number, contribute nothing to g.
    if (entry == 0.0 || !equation) continue;
    g[*equation] = entry;
    written = true;
  }
  // If no free dof carries the observed component, it cannot move under any load and there is no
  // line.
  if (!written) throw E(E::BlockedTarget{observed});
  solve_saved(tangent, g);
  // Expanded to six entries per node, so a load node at position p is read at 6·p + load_comp.
  const std::vector<double> full = scatter_full_displacements(rim.dofs, rim.rotations, g, {});

  const brq_model::Model& working = rim.working.get();
  InfluenceLine line;
  // load_nodes keep the caller's order and ids. x and values are filled in the same order from the
  // resolved positions.
  line.load_nodes.assign(load_nodes.begin(), load_nodes.end());
  for (const std::size_t p : loaded) {
    // Positions come from the working model's index, so they index working.nodes.
    line.x.push_back(working.nodes[p].pos.x);
    line.values.push_back(full[6 * p + load_comp]);
  }
  return line;
}

}  // namespace brq_analysis::suspension
