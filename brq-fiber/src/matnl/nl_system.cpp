// Set-up of the material-nonlinear system and the operations of one Newton iteration.
#include "nl_system.hpp"

#include <atomic>
#include <cfloat>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "brq_analysis/analysis_error.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_assembly/bar_kinematics.hpp"
#include "brq_assembly/load_vectors.hpp"
#include "brq_assembly/node_rotations.hpp"
#include "brq_model/model_error.hpp"
#include "brq_model/ordered_parallel.hpp"
#include "brq_model/validate.hpp"
#include "brq_solver/sparse_ldlt.hpp"

namespace brq_fiber::matnl {

namespace {

using E = MaterialNlError;
using brq_analysis::AnalysisError;

// Wraps a lower-layer analysis error as MaterialNlError AnalysisLayer with its text; being
// noreturn, the catch blocks in build and the end of tangent need no return after it.
[[noreturn]] void fail_layer(const AnalysisError& e) { throw E(E::AnalysisLayer{e.what()}); }

}  // namespace

// x holds four 3-vectors (origin translations, origin rotations, then the same at the extremity),
// each multiplied by R for ToLocal or by Rᵀ for ToGlobal through the swapped index r[3j+i]. With R
// the identity, y equals x.
std::array<double, 12> turned(const brq_elements::Mat3& r, const std::array<double, 12>& x, Turn turn) {
  std::array<double, 12> y{};
  for (std::size_t b = 0; b < 4; ++b)
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j)
        y[3 * b + i] += (turn == Turn::ToLocal ? r[3 * i + j] : r[3 * j + i]) * x[3 * b + j];
  return y;
}

// Validation and assembly errors are rethrown as AnalysisLayer; the loads come from
// model.load_cases.front(), so at least one load case must exist.
NlSystem NlSystem::build(const brq_model::Model& model, std::span<const FiberBarSpec> specs,
                         const MaterialNlOptions& options) {
  NlSystem sys;
  sys.frame_options = {options.section, options.element};
  brq_model::Index index;
  try {
    index = brq_model::validate(model);
  } catch (const brq_model::ModelError& e) {
    fail_layer(AnalysisError(AnalysisError::Model(e)));
  }
  std::vector<brq_assembly::BarKinematics> kin;
  try {
    sys.dofs = brq_assembly::DofMap::build(model, index);
    const brq_assembly::NodeRotations rotations = brq_assembly::node_rotations(model, index);
    kin = brq_assembly::bar_kinematics(model, index, rotations);
    brq_assembly::LoadVectors loads =
        brq_assembly::assemble_loads(model.load_cases.front(), index, kin, sys.dofs, rotations);
    sys.load_full = std::move(loads.full);
    sys.load_free = std::move(loads.rhs);
  } catch (const brq_assembly::AssemblyError& e) {
    fail_layer(AnalysisError(AnalysisError::Assembly(e)));
  }

  std::unordered_map<std::int64_t, const FiberBarSpec*> spec_of;
  // emplace keeps the first spec seen for a bar id, so a second spec for the same bar is ignored
  // here.
  for (const FiberBarSpec& spec : specs) spec_of.emplace(spec.bar, &spec);

  const std::size_t n_full = sys.dofs.n_full();
  std::vector<bool> attached(n_full, false);
  sys.elems.reserve(kin.size());
  for (const brq_assembly::BarKinematics& k : kin) {
    DriverElem el;
    el.bar = model.bars[k.bar].id;
    // Full DOF indices are six per node in node order: a bar from node 3 to node 7 maps to 18–23
    // and 42–47.
    for (std::size_t c = 0; c < 6; ++c) {
      el.full[c] = 6 * k.node_or + c;
      el.full[6 + c] = 6 * k.node_ex + c;
    }
    if (const auto found = spec_of.find(el.bar); found != spec_of.end()) {
      const FiberBarSpec& spec = *found->second;
      // Absent areas stay absent; present ones, like the torsion constant ix below, are scaled by
      // k.g.
      const auto times_g = [&](const std::optional<double>& area) {
        return area ? std::optional<double>(k.g * *area) : std::nullopt;
      };
      try {
        el.fiber = FiberPart{frame::FiberFrameElement::create(spec.rule, spec.fibers, spec.laws, k.length,
                                                              k.g * k.ix, times_g(k.sy), times_g(k.sz)),
                             k.frame};
      } catch (const frame::FrameElemError& e) {
        throw E(E::Element{el.bar, e});
      }
      // Records the bar's position in elems, which is also its index in every Evals vector.
      sys.fiber_elems.push_back(sys.elems.size());
    } else {
      el.k_global = brq_assembly::global_matrix(k);
    }
    // Each (a, b) end pair whose two DOFs both have equations gets one triplet, in a-major order;
    // tangent later writes values back in that same order, so the sparsity pattern stays fixed
    // across all iterations. A bar whose origin is fully fixed keeps 6 × 6 = 36 slots.
    el.first_slot = sys.triplets.size();
    for (std::uint8_t a = 0; a < 12; ++a) {
      // Marked before the free check, so constrained DOFs count as attached too.
      attached[el.full[a]] = true;
      const auto i = sys.dofs.equation(el.full[a]);
      if (!i) continue;
      for (std::uint8_t b = 0; b < 12; ++b) {
        const auto j = sys.dofs.equation(el.full[b]);
        if (!j) continue;
        el.slots.push_back({a, b});
        sys.triplets.push_back({*i, *j, 0.0});
      }
    }
    sys.elems.push_back(std::move(el));
  }
  for (std::size_t p = 0; p < n_full; ++p) {
    // A free DOF no bar touches would leave an empty row and column in the tangent; it is rejected
    // by node id (p / 6) and component (p % 6).
    if (sys.dofs.is_free(p) && !attached[p]) throw E(E::FreeDof{model.nodes.at(p / 6).id, p % 6});
  }
  sys.row_weight = brq_assembly::row_weights(model, kin, sys.dofs);
  sys.node_ids.reserve(model.nodes.size());
  for (const brq_model::Node& node : model.nodes) sys.node_ids.push_back(node.id);
  return sys;
}

std::vector<double> NlSystem::full_displacements(std::span<const double> u) const {
  std::vector<double> full(dofs.n_full(), 0.0);
  for (std::size_t p = 0; p < full.size(); ++p) {
    // DOFs without an equation stay at zero.
    if (const auto eq = dofs.equation(p)) full[p] = u[*eq];
  }
  return full;
}

Evals NlSystem::evaluate(std::span<const double> u, const Evals& warm, Evaluation mode) const {
  Evals out(elems.size());
  std::atomic<bool> failed{false};
  // Only fibre bars are evaluated; entries of linear bars stay empty. In UntilAnyFails mode, bars
  // not yet started return at once after any failure; the relaxed flag is only a skip hint and
  // orders nothing.
  brq_model::parallel_for_ordered(fiber_elems.size(), 1, [&](std::size_t f) {
    if (mode == Evaluation::UntilAnyFails && failed.load(std::memory_order_relaxed)) return;
    const std::size_t e = fiber_elems[f];
    const DriverElem& el = elems[e];
    std::array<double, 12> d{};
    for (std::size_t a = 0; a < 12; ++a) {
      if (const auto eq = dofs.equation(el.full[a])) d[a] = u[*eq];
    }
    const frame::FiberFrameElement& element = el.fiber->element;
    const frame::Vector6 v = frame::basic_deformations(turned(el.fiber->r, d, Turn::ToLocal), element.length());
    // Cold when warm is empty or holds no evaluation for this bar.
    const frame::FrameEval* prior = warm.empty() || !warm[e] ? nullptr : &*warm[e];
    try {
      out[e] = element.eval(v, prior, frame_options);
    } catch (const frame::FrameElemError& error) {
      failed.store(true, std::memory_order_relaxed);
      throw ElementFailure{el.bar, error};
    }
  });
  return out;
}

Balance NlSystem::balance(std::span<const double> u, const Evals& evals, double lambda, double tol_rel,
                          double tol_abs) const {
  Balance b;
  b.f_int.assign(dofs.n_full(), 0.0);
  const std::vector<double> d_full = full_displacements(u);
  for (std::size_t e = 0; e < elems.size(); ++e) {
    const DriverElem& el = elems[e];
    std::array<double, 12> f{};
    if (el.fiber) {
      // Fibre bars turn local end forces from the basic forces q to global; linear bars apply
      // their elastic stiffness to the full displacements, constrained ones being zero.
      f = turned(el.fiber->r, frame::local_end_forces(evals[e]->q, el.fiber->element.length()), Turn::ToGlobal);
    } else {
      for (std::size_t a = 0; a < 12; ++a)
        for (std::size_t c = 0; c < 12; ++c) f[a] += el.k_global[12 * a + c] * d_full[el.full[c]];
    }
    for (std::size_t a = 0; a < 12; ++a) b.f_int[el.full[a]] += f[a];
  }
  b.residual.assign(dofs.n_free, 0.0);
  double load_max = 0.0, f_int_max = 0.0;
  for (std::size_t p = 0; p < b.f_int.size(); ++p) {
    const auto eq = dofs.equation(p);
    if (!eq) continue;
    const double load = lambda * load_free[*eq];
    b.residual[*eq] = load - b.f_int[p];
    // Both maxima are weighted, so a moment row counts as moment times row_weight.
    load_max = std::fmax(load_max, row_weight[*eq] * std::abs(load));
    f_int_max = std::fmax(f_int_max, row_weight[*eq] * std::abs(b.f_int[p]));
  }
  // Example: weighted load maximum 1000, internal maximum 990, tol_rel 1e-6, tol_abs 1e-9 give
  // 1e-3. DBL_MIN keeps the relative term above zero in an unloaded, undeformed state whenever
  // tol_rel is positive.
  b.tolerance = std::fmax(std::fmax(std::fmax(load_max, f_int_max), DBL_MIN) * tol_rel, tol_abs);
  // An infinite residual must not pass an infinite tolerance, nor a finite one a tolerance that the
  // weight of a moment row (a structure of subnormal size) made infinite.
  for (std::size_t i = 0; i < b.residual.size(); ++i) {
    const double weighted = row_weight[i] * std::abs(b.residual[i]);
    if (!std::isfinite(weighted) || !std::isfinite(b.tolerance)) {
      b.norm = std::numeric_limits<double>::quiet_NaN();
      break;
    }
    // The norm starts at the default 0 and becomes NaN at the first non-finite weighted entry,
    // ending the scan there.
    b.norm = std::fmax(b.norm, weighted);
  }
  return b;
}

brq_solver::CscMatrix NlSystem::tangent(const Evals& evals) const {
  // A copy of the fixed pattern whose values are all overwritten below; the stored triplets keep
  // their zeros.
  std::vector<brq_assembly::Triplet> filled = triplets;
  for (std::size_t e = 0; e < elems.size(); ++e) {
    const DriverElem& el = elems[e];
    brq_elements::Mat12 k_fiber;
    const brq_elements::Mat12* k = &el.k_global;
    if (el.fiber) {
      const double l = el.fiber->element.length();
      // The local stiffness is rebuilt from the basic-force tangent of the current evaluation,
      // then turned to global with the bar's R.
      k_fiber = brq_elements::transform_to_global(frame::local_stiffness_from_basic(evals[e]->k, l), el.fiber->r);
      k = &k_fiber;
    }
    for (std::size_t s = 0; s < el.slots.size(); ++s) {
      const auto [a, b] = el.slots[s];
      // The average of k_ab and k_ba symmetrises the block, because the factorisation is LDLᵀ and
      // takes a symmetric matrix even when a fibre tangent is not.
      filled[el.first_slot + s].value = 0.5 * ((*k)[12 * a + b] + (*k)[12 * b + a]);
    }
  }
  try {
    return brq_assembly::csc_from_triplets(dofs.n_free, filled);
  } catch (const brq_assembly::AssemblyError& e) {
    fail_layer(AnalysisError(AnalysisError::Assembly(e)));
  }
}

// The first call runs the symbolic analysis and a full factorisation; later calls refactor on that
// analysis, which holds because tangent always yields the same pattern.
void TangentFactor::factor(const brq_solver::CscMatrix& k) {
  using brq_solver::SparseLdlt;
  const auto fail = [](const brq_solver::SolveError& e) { fail_layer(AnalysisError(AnalysisError::Solve(e))); };
  if (!symbolic_) {
    brq_solver::SolveResult<brq_solver::SharedSymbolic> sym = SparseLdlt::symbolic(k);
    if (!sym) fail(sym.error());
    symbolic_ = std::move(sym).value();
    ++symbolic_analyses_;
    brq_solver::SolveResult<brq_solver::LdltFactor> f = SparseLdlt::factor_with_symbolic(symbolic_, k);
    if (!f) fail(f.error());
    factor_ = std::move(f).value();
    return;
  }
  // A status that tests true carries the solve error and is rethrown as AnalysisLayer.
  if (const brq_solver::SolveStatus status = SparseLdlt::refactor(*factor_, symbolic_, k)) fail(*status);
}

void TangentFactor::solve_in_place(std::vector<double>& rhs) const {
  // factor must have succeeded first; the solution overwrites rhs as a single dense column.
  brq_solver::SparseLdlt::solve_in_place(*factor_, brq_solver::DenseColumns{rhs.data(), rhs.size(), 1});
}

}  // namespace brq_fiber::matnl
