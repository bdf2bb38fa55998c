#include <stdexcept>

#include "brq_analysis/form_finding/cable_state.hpp"
#include "brq_analysis/form_finding/initial_state.hpp"
#include "brq_analysis/static/case_recovery.hpp"
#include "brq_analysis/static/static_pipeline.hpp"
#include "brq_assembly/assembly_error.hpp"
#include "brq_assembly/bar_kinematics.hpp"
#include "brq_assembly/global_matrices.hpp"
#include "brq_assembly/load_vectors.hpp"
#include "brq_assembly/springs.hpp"
#include "brq_assembly/triplets.hpp"
#include "brq_solver/sparse_ldlt.hpp"
#include "reglage/cable_tuning.hpp"

namespace brq_analysis::reglage {
namespace {

using cable_static::CableStaticError;
using cable_static::CableStaticResults;
using form_finding::CableStateRecord;
using Obs = ResolvedTarget::Observable;

[[noreturn]] void linear_failure(AnalysisError::Payload p) {
  throw ReglageError(ReglageError::Linear{AnalysisError(std::move(p))});
}

}  // namespace

CableTuning::CableTuning(const brq_model::Model& model, const ResolvedRequest& resolved, const ReglageOptions& options)
    : resolved_(resolved), options_(options) {
  std::vector<bool> template_case(model.load_cases.size(), false);
  for (const ResolvedUnknown& u : resolved.unknowns) {
    if (u.kind == ResolvedUnknown::Kind::LoadCase) template_case[u.position] = true;
  }
  std::vector<std::size_t> base;
  for (std::size_t c = 0; c < model.load_cases.size(); ++c) {
    if (!template_case[c]) base.push_back(c);
  }
  if (base.size() >= 2) throw ReglageError(ReglageError::CableBaseCases{base.size()});

  try {
    index_ = validate_for_analysis(model);
  } catch (const AnalysisError& e) {
    throw ReglageError(ReglageError::Linear{e});
  }
  try {
    dofs_ = brq_assembly::DofMap::build(model, index_);
    rotations_ = brq_assembly::node_rotations(model, index_);
    bars_ = brq_assembly::bar_kinematics(model, index_, rotations_);
    frame_ = brq_assembly::assemble_stiffness(bars_, dofs_, brq_assembly::elastic_springs(model, index_));
    templates_.resize(resolved.unknowns.size());
    for (std::size_t k = 0; k < resolved.unknowns.size(); ++k) {
      const ResolvedUnknown& u = resolved.unknowns[k];
      if (u.kind != ResolvedUnknown::Kind::LoadCase) continue;
      templates_[k] = brq_assembly::assemble_loads(model.load_cases[u.position], index_, bars_, dofs_, rotations_);
    }
  } catch (const brq_assembly::AssemblyError& e) {
    linear_failure(AnalysisError::Assembly(e));
  }
  for (const brq_model::Node& n : model.nodes) coords_.push_back(n.pos);

  working_ = brq_model::clone_without_cases(model);
  brq_model::LoadCase& only = working_.load_cases.emplace_back();
  only.id = base.empty() ? 1 : model.load_cases[base[0]].id;
  if (!base.empty()) only.loads = model.load_cases[base[0]].loads;
  base_loads_ = only.loads.size();
  for (const ResolvedUnknown& u : resolved.unknowns) {
    template_loads_.push_back(u.kind == ResolvedUnknown::Kind::LoadCase ? &model.load_cases[u.position].loads : nullptr);
  }
}

// Applies the factors and solves the equilibrium, cold; a failure is CableSolve.
CableStaticResults CableTuning::measure(const std::vector<double>& x) {
  std::vector<brq_model::Load>& loads = working_.load_cases[0].loads;
  loads.resize(base_loads_);
  for (std::size_t k = 0; k < x.size(); ++k) {
    const ResolvedUnknown& u = resolved_.unknowns[k];
    if (u.kind == ResolvedUnknown::Kind::Cable) {
      working_.cable_elements[u.position].l0 = u.l0 + x[k];
      continue;
    }
    for (const brq_model::Load& load : *template_loads_[k]) {
      const auto* nodal = std::get_if<brq_model::load::NodalForce>(&load);
      if (nodal == nullptr) continue;
      brq_model::load::NodalForce scaled = *nodal;
      for (double& v : scaled.values) v *= x[k];
      loads.emplace_back(scaled);
    }
  }
  try {
    return cable_static::solve_cable_static_impl(working_, options_.cable);
  } catch (const CableStaticError& e) {
    throw ReglageError(ReglageError::CableSolve{e});
  }
}

std::vector<double> CableTuning::observables(const CableStaticResults& state) const {
  const CaseResult& c = state.results.cases.front();
  std::vector<double> y;
  for (const ResolvedTarget& t : resolved_.targets) {
    switch (t.observable) {
      case Obs::Displacement: y.push_back(c.u_full[t.position]); break;
      case Obs::Reaction: y.push_back(c.reactions[t.position]); break;
      case Obs::BarForce: y.push_back(c.bar_forces.f_local(t.position)[t.sub_index]); break;
      case Obs::CableTension: y.push_back(state.cable_forces[t.position].h); break;
    }
  }
  return y;
}

// One row per target: the derivative of its observable with respect to each factor at the
// equilibrium `state` of the current factors.
std::vector<std::vector<double>> CableTuning::sensitivities(const CableStaticResults& state) const {
  std::vector<CableStateRecord> cables;
  try {
    cables = form_finding::eval_cables_at_state(working_.cable_elements, index_.nodes, coords_,
                                                state.results.cases.front().u_full, options_.cable.kernel);
  } catch (const CableStaticError& e) {
    throw ReglageError(ReglageError::CableSolve{e});
  }
  brq_solver::CscMatrix k;
  try {
    k = brq_assembly::csc_from_triplets(dofs_.n_free,
                                        form_finding::cable_state_tangent_triplets(frame_, cables, rotations_, dofs_.map));
  } catch (const brq_assembly::AssemblyError& e) {
    linear_failure(AnalysisError::Assembly(e));
  }
  auto factor = brq_solver::SparseLdlt::factor(k);
  if (!factor) linear_failure(AnalysisError::Solve(factor.error()));

  const std::size_t n_free = dofs_.n_free;
  const std::size_t m = resolved_.unknowns.size();
  std::vector<std::vector<double>> explicit_full(m, std::vector<double>(dofs_.n_full(), 0.0));
  std::vector<double> rhs(n_free * m, 0.0);
  for (std::size_t u = 0; u < m; ++u) {
    const ResolvedUnknown& unknown = resolved_.unknowns[u];
    double* column = rhs.data() + u * n_free;
    if (unknown.kind == ResolvedUnknown::Kind::LoadCase) {
      explicit_full[u] = templates_[u].full;
      std::copy(templates_[u].rhs.begin(), templates_[u].rhs.end(), column);
      continue;
    }
    const CableStateRecord& c = cables[unknown.position];
    form_finding::cable_l0_rhs_full(explicit_full[u], c.n1, c.n2, c.forces, rotations_,
                                    working_.cable_elements[unknown.position].w);
    for (std::size_t d = 0; d < explicit_full[u].size(); ++d) {
      if (explicit_full[u][d] == 0.0) continue;
      if (const auto eq = dofs_.map[d]) column[*eq] = explicit_full[u][d];
    }
  }
  if (n_free > 0) brq_solver::SparseLdlt::solve_in_place(factor.value(), brq_solver::DenseColumns{rhs.data(), n_free, m});

  bool reactions = false;
  for (const ResolvedTarget& t : resolved_.targets) reactions = reactions || t.observable == Obs::Reaction;
  std::vector<std::vector<double>> rows(resolved_.targets.size(), std::vector<double>(m, 0.0));
  for (std::size_t u = 0; u < m; ++u) {
    const std::vector<double> du = scatter_full_displacements(
        dofs_, rotations_, std::span<const double>(rhs.data() + u * n_free, n_free), {});
    std::vector<double> dr;
    if (reactions) dr = reaction_increment(du, cables, explicit_full[u]);
    for (std::size_t j = 0; j < rows.size(); ++j) {
      const ResolvedTarget& t = resolved_.targets[j];
      switch (t.observable) {
        case Obs::Displacement: rows[j][u] = du[t.position]; break;
        case Obs::Reaction: rows[j][u] = dr[t.position]; break;
        case Obs::BarForce: rows[j][u] = bar_state(t.position, du).f_k[t.sub_index]; break;
        case Obs::CableTension: rows[j][u] = tension_rate(cables[t.position], du, u, t.position); break;
      }
    }
  }
  return rows;
}

BarEndState CableTuning::bar_state(std::size_t bar, const std::vector<double>& du) const {
  const brq_assembly::BarKinematics& kin = bars_[bar];
  brq_elements::Vec12 d{};
  for (std::size_t c = 0; c < 6; ++c) {
    d[c] = du[6 * kin.node_or + c];
    d[6 + c] = du[6 * kin.node_ex + c];
  }
  return recover_bar_forces(kin, d);
}

// Bars' end-force increments at their nodes, the cables' anchor stiffness on the anchors'
// relative motion, less the unknown's own load on the structure.
std::vector<double> CableTuning::reaction_increment(const std::vector<double>& du, const std::vector<CableStateRecord>& cables,
                                       const std::vector<double>& explicit_load) const {
  std::vector<double> dr(du.size(), 0.0);
  for (std::size_t b = 0; b < bars_.size(); ++b) {
    const BarEndState s = bar_state(b, du);
    for (std::size_t c = 0; c < 6; ++c) {
      dr[6 * bars_[b].node_or + c] += s.nodal[c];
      dr[6 * bars_[b].node_ex + c] += s.nodal[6 + c];
    }
  }
  for (const CableStateRecord& c : cables) {
    const brq_cable::element3::Matrix3 kn = c.forces.k_node();
    for (std::size_t r = 0; r < 3; ++r) {
      double f = 0.0;
      for (std::size_t s = 0; s < 3; ++s) f += kn[r][s] * (du[6 * c.n1 + s] - du[6 * c.n2 + s]);
      dr[6 * c.n1 + r] += f;
      dr[6 * c.n2 + r] -= f;
    }
  }
  for (std::size_t d = 0; d < dr.size(); ++d) dr[d] -= explicit_load[d];
  return dr;
}

// dH of a cable: anchor motion through its flexibility, plus the fixed-anchor term when the
// unknown is that cable's own length.
double CableTuning::tension_rate(const CableStateRecord& c, const std::vector<double>& du, std::size_t unknown,
                    std::size_t cable) const {
  const brq_cable::kernel::CableEndForces& p = c.forces.plane;
  const brq_cable::kernel::CatenaryProjection f = brq_cable::kernel::projection(p.h, p.v1, p.l0, p.ea, p.w);
  const double det = f.f_hh * f.f_vv - f.f_hv * f.f_hv;
  const double dx = du[6 * c.n2] - du[6 * c.n1];
  const double dy = du[6 * c.n2 + 1] - du[6 * c.n1 + 1];
  const double dz = du[6 * c.n2 + 2] - du[6 * c.n1 + 2];
  double dh = (f.f_vv * (c.forces.e_h[0] * dx + c.forces.e_h[1] * dy) - f.f_hv * dz) / det;
  const ResolvedUnknown& u = resolved_.unknowns[unknown];
  if (u.kind == ResolvedUnknown::Kind::Cable && u.position == cable) dh += p.d_dl0().first;
  return dh;
}

}  // namespace brq_analysis::reglage
