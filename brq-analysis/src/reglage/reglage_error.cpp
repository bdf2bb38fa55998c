/*
 * Turns each ReglageError payload into its message, and supplies the debug texts that name
 * unknowns and observables in those messages and in describe's constraint names. Renderer has one
 * call operator per payload alternative, and render dispatches to it through std::visit, so an
 * alternative without its operator does not compile. Numbers are formatted through brq_model's
 * fmt, num_exp and num_short.
 */
#include "brq_analysis/reglage/reglage_error.hpp"

#include "brq_analysis/reglage/reglage_records.hpp"
#include "brq_model/number_text.hpp"

namespace brq_analysis::reglage {
namespace {

using brq_model::fmt;
using brq_model::num_exp;
using E = ReglageError;

// Brackets and comma-separates the indices: {0, 2} becomes "[0, 2]", and an empty list becomes
// "[]".
std::string index_list(const E::Indices& indices) {
  std::string out = "[";
  for (std::size_t i = 0; i < indices.size(); ++i) out += (i > 0 ? ", " : "") + std::to_string(indices[i]);
  return out + "]";
}

struct Renderer {
  std::string operator()(const E::BadOptions& p) const { return fmt("bad reglage options: {}", p.text); }
  std::string operator()(const E::NoUnknowns&) const { return "reglage needs at least one unknown"; }
  std::string operator()(const E::NoTargets&) const { return "reglage needs at least one target"; }
  // Puts the requested sizes beside kMaxUnknowns and kMaxTargets, the same limits solve_reglage
  // tests before resolving anything.
  std::string operator()(const E::DenseCaps& p) const {
    return fmt("{} unknowns x {} targets exceeds the dense caps ({} x {})", p.unknowns, p.targets, kMaxUnknowns,
               kMaxTargets);
  }
  std::string operator()(const E::DuplicateUnknown& p) const { return fmt("duplicate unknown at index {}", p.index); }
  std::string operator()(const E::BadWeight& p) const {
    return fmt("weight {} at unknown {}: must be finite and > 0", p.weight, p.index);
  }
  std::string operator()(const E::BoundsOrder& p) const {
    return fmt("unknown {}: lower bound exceeds upper bound", p.index);
  }
  std::string operator()(const E::MissingCase& p) const {
    return fmt("unknown references missing load case {}", p.case_id);
  }
  std::string operator()(const E::MissingCableUnknown& p) const {
    return fmt("unknown references missing cable element {}", p.cable);
  }
  std::string operator()(const E::MissingNode& p) const { return fmt("target references missing node {}", p.node); }
  std::string operator()(const E::MissingBar& p) const { return fmt("target references missing bar {}", p.bar); }
  std::string operator()(const E::MissingCableTarget& p) const {
    return fmt("target references missing cable element {}", p.cable);
  }
  std::string operator()(const E::BadTarget& p) const { return fmt("target {}: {}", p.index, p.text); }
  // solve_reglage raises this when the reaction's DOF is free in the DOF map, with or without
  // cables.
  std::string operator()(const E::ReactionNotBlocked& p) const {
    return fmt("reaction target on node {} dof {}: the DOF is not rigidly blocked \u2014 the reaction there is the "
               "equilibrium residual",
               p.node, p.dof);
  }
  std::string operator()(const E::BlockedDisplacement& p) const {
    // solve_reglage raises this only on a model with cable elements whose targeted DOF is not
    // free.
    return fmt("displacement target on node {} dof {}: blocked DOF \u2014 zero sensitivity row on the cable path",
               p.node, p.dof);
  }
  std::string operator()(const E::RotatedSupportReaction& p) const {
    return fmt("reaction target on ROT-rotated support node {} is not supported on the cable path", p.node);
  }
  std::string operator()(const E::Unilateral& p) const {
    return fmt("unilateral (DECOL) support on node {}: reglage rejects \u2014 the response is not a linearizable "
               "function of the unknowns",
               p.node);
  }
  std::string operator()(const E::CableBaseCases& p) const {
    return fmt("cable path: {} non-unknown load cases remain \u2014 cable statics is nonlinear, combine them into one "
               "base case",
               p.count);
  }
  std::string operator()(const E::CableCaseLoadKind& p) const {
    // kind is the text that cable_path_load_text gives for the offending load's variant
    // alternative.
    return fmt("cable path: unknown case {} carries a {} load \u2014 unknown template cases are restricted to nodal "
               "forces there",
               p.case_id, p.kind);
  }
  std::string operator()(const E::Overdetermined& p) const {
    return fmt("{} equality targets for {} unknowns: over-determined \u2014 use ranges or drop targets", p.equalities,
               p.unknowns);
  }
  std::string operator()(const E::DependentEqualities& p) const {
    return fmt("equality targets {} are linearly dependent (redundant): drop one or replace with ranges",
               index_list(p.targets));
  }
  std::string operator()(const E::ContradictoryEqualities& p) const {
    return fmt("equality targets {} contradict each other (dependent rows, inconsistent values)",
               index_list(p.targets));
  }
  // Joins the constraint texts with commas; with no texts, only the prefix remains.
  std::string operator()(const E::Infeasible& p) const {
    std::string text = "infeasible constraint set; offending: ";
    for (std::size_t i = 0; i < p.texts.size(); ++i) text += (i > 0 ? ", " : "") + p.texts[i];
    return text;
  }
  std::string operator()(const E::SvdNoConvergence& p) const {
    return fmt("Jacobi SVD did not converge in {} sweeps", p.sweeps);
  }
  // The wrapped error's what() text becomes a std::string before it is formatted in.
  std::string operator()(const E::Optimizer& p) const { return fmt("optimizer: {}", std::string(p.error.what())); }
  std::string operator()(const E::CableSolve& p) const {
    return fmt("cable equilibrium solve failed: {}", std::string(p.error.what()));
  }
  std::string operator()(const E::Linear& p) const {
    return fmt("linear analysis failed: {}", std::string(p.error.what()));
  }
  std::string operator()(const E::NoConvergence& p) const {
    // Reports the pass count together with the last scaled violation and factor drift in exponent
    // form, as the trace holds the rest.
    return fmt("reglage: no convergence after {} outer passes (max scaled violation {}, factor drift {}; trace "
               "attached)",
               p.passes, num_exp(p.max_violation, 3), num_exp(p.drift, 3));
  }
  std::string operator()(const E::WeightOutOfRange& p) const {
    // p.text carries the explanation built by check_weight_spread; the weight goes first in short
    // form.
    return fmt("weight {} at unknown {}: {}", brq_model::num_short(p.weight), p.index, p.text);
  }
};

}  // namespace

std::string ReglageErrorKinds::render(const Payload& payload) { return std::visit(Renderer{}, payload); }

std::string debug_text(const RegUnknown& unknown) {
  // Any unknown that is not a CaseFactor is read as a CableL0.
  if (const auto* c = std::get_if<CaseFactor>(&unknown)) return fmt("CaseFactor { case: {} }", c->case_id);
  return fmt("CableL0 { cable: {} }", std::get<CableL0>(unknown).cable);
}

std::string debug_text(const RegObservable& observable) {
  // One text per observable alternative, fields written in declaration form, e.g. "Displacement {
  // node: 4, dof: 2 }".
  struct Text {
    std::string operator()(const Displacement& o) const {
      return fmt("Displacement { node: {}, dof: {} }", o.node, o.dof);
    }
    std::string operator()(const Reaction& o) const { return fmt("Reaction { node: {}, dof: {} }", o.node, o.dof); }
    std::string operator()(const BarForce& o) const {
      return fmt("BarForce { bar: {}, end: {}, comp: {} }", o.bar, o.end, o.comp);
    }
    std::string operator()(const CableTension& o) const { return fmt("CableTension { cable: {} }", o.cable); }
  };
  return std::visit(Text{}, observable);
}

}  // namespace brq_analysis::reglage
