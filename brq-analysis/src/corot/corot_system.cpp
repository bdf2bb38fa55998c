// The co-rotational system: acceptance checks, elements, tangent pattern and the three operations.
#include "brq_analysis/corot/corot_system.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "brq_assembly/assembly_error.hpp"
#include "brq_assembly/bar_kinematics.hpp"
#include "brq_assembly/node_rotations.hpp"
#include "brq_model/model_error.hpp"
#include "brq_model/ordered_parallel.hpp"
#include "brq_model/validate.hpp"
#include "brq_analysis/corot/rotation.hpp"
#include "brq_analysis/nonlinear/norms.hpp"

namespace brq_analysis::corot {
namespace {

using E = NonlinearError;

// Parallel grain sizes: eval_all works on pairs of elements, so it passes half of
// kElementsPerTask, and internal_forces hands out kNodesPerTask nodes per task.
constexpr std::size_t kElementsPerTask = 16;
constexpr std::size_t kNodesPerTask = 128;
// The smallest positive normal double is the lowest value the residual reference can take, so the
// reference is never zero even when there is no load and no force.
constexpr double kSmallestNormal = 2.2250738585072014e-308;
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Newton stalls at 0.2–0.6 of eps·axial_rounding on stiff members and at 0.03–0.2 of
// eps·rotation_rounding (a steel frame, a deck grillage); 8 leaves a wide margin.
constexpr double kRoundingMultiple = 8.0;

// Every assembly failure becomes the same analysis error. Because the function never returns, the
// catch blocks that call it need no value to fall through with.
[[noreturn]] void fail_assembly(const std::exception& e) {
  throw E(E::Analysis{AnalysisError(AnalysisError::Assembly(e))});
}

// Rejects, before validation, models this system cannot handle. It requires exactly one load case,
// no cable elements and constant sections only. Supports must be rigid, and the only loads allowed
// are nodal forces. A bar whose section id matches no section is not rejected here.
void check_surface(const brq_model::Model& model) {
  if (model.load_cases.size() != 1) throw E(E::LoadCaseCount{model.load_cases.size()});
  if (!model.cable_elements.empty()) throw E(E::CableElements{});
  for (const brq_model::Bar& bar : model.bars) {
    const auto s = std::find_if(model.sections.begin(), model.sections.end(),
                                [&](const brq_model::Section& sec) { return sec.id == bar.section; });
    if (s != model.sections.end() && !std::holds_alternative<brq_model::SectionConstant>(s->kind))
      throw E(E::VariableSection{bar.id});
  }
  for (const brq_model::Support& sup : model.supports) {
    const char* what = nullptr;
    if (std::holds_alternative<brq_model::SupportElasticDiag>(sup.kind)) what = "elastic (diagonal) support";
    else if (std::holds_alternative<brq_model::SupportUnilateral>(sup.kind)) what = "DECOL unilateral support";
    else if (std::holds_alternative<brq_model::SupportElasticFull>(sup.kind)) what = "coupled elastic support";
    else if (sup.rot_alpha && *sup.rot_alpha != 0.0) what = "ROT support frame (rot_alpha)";
    if (what) throw E(E::NonRigidSupport{sup.node, what});
  }
  // front() is reached only after the count was checked to be exactly one.
  for (const brq_model::Load& load : model.load_cases.front().loads) {
    if (!std::holds_alternative<brq_model::load::NodalForce>(load))
      throw E(E::UnsupportedLoad{brq_model::load_kind_name(load)});
  }
}

}  // namespace

// The steps run in this order: surface checks, validation into an index, the dof map, rotations,
// kinematics and loads, then elements with their scatter triplets. After those come the CSC
// pattern, the slot positions, the source groups and finally the moment blocks, each step reading
// what the earlier ones built.
CorotSystem CorotSystem::build(const brq_model::Model& model) {
  check_surface(model);
  brq_model::Index index;
  try {
    index = brq_model::validate(model);
  } catch (const brq_model::ModelError& e) {
    throw E(E::Analysis{AnalysisError(AnalysisError::Model(e))});
  }
  CorotSystem sys;
  std::vector<brq_assembly::BarKinematics> kin;
  try {
    sys.dof_map = brq_assembly::DofMap::build(model, index);
  } catch (const brq_assembly::AssemblyError& e) {
    fail_assembly(e);
  }
  try {
    const brq_assembly::NodeRotations rotations = brq_assembly::node_rotations(model, index);
    kin = brq_assembly::bar_kinematics(model, index, rotations);
    sys.loads = brq_assembly::assemble_loads(model.load_cases.front(), index, kin, sys.dof_map, rotations);
  } catch (const brq_assembly::AssemblyError& e) {
    fail_assembly(e);
  }
  sys.n_free = sys.dof_map.n_free;
  sys.n_full = sys.dof_map.n_full();
  // A non-finite load has no multiple to trace and would read as a failing structure.
  for (std::size_t p = 0; p < sys.n_full; ++p) {
    const double v = sys.loads.full[p];
    if (!std::isfinite(v)) throw E(E::NonFiniteLoad{model.nodes.at(p / 6).id, p % 6, v});
  }

  // Marks every full position that some bar touches, constrained ones included. A free component
  // that no bar reaches would leave an empty row and column in the tangent, so it is rejected
  // below.
  std::vector<bool> attached(sys.n_full, false);
  sys.elements.reserve(kin.size());
  sys.scatter.reserve(kin.size());
  for (const brq_assembly::BarKinematics& k : kin) {
    try {
      sys.elements.push_back(CorotElement::build(model, k));
    } catch (const brq_assembly::AssemblyError& e) {
      fail_assembly(e);
    }
    // The element's 12 positions in the full vector are six at node_or followed by six at node_ex.
    // For example, node_or 2 gives positions 12 to 17.
    std::array<std::size_t, 12> pos;
    for (std::size_t c = 0; c < 6; ++c) {
      pos[c] = 6 * k.node_or + c;
      pos[6 + c] = 6 * k.node_ex + c;
    }
    std::vector<ScatterEntry> entries;
    // For each pair of element components that are both free, one zero-valued triplet is added,
    // and its index is recorded with the local (e, f). Pairs with a constrained component get no
    // triplet.
    for (std::size_t e = 0; e < 12; ++e) {
      attached[pos[e]] = true;
      for (std::size_t f = 0; f < 12; ++f) {
        const auto i = sys.dof_map.equation(pos[e]);
        const auto j = sys.dof_map.equation(pos[f]);
        if (!i || !j) continue;
        // The casts are lossless because e and f are below 12.
        entries.push_back({sys.triplets.size(), static_cast<std::uint8_t>(e), static_cast<std::uint8_t>(f)});
        sys.triplets.push_back({*i, *j, 0.0});
      }
    }
    sys.scatter.push_back(std::move(entries));
  }
  for (std::size_t p = 0; p < sys.n_full; ++p) {
    if (sys.dof_map.is_free(p) && !attached[p])
      throw E(E::UnattachedDof{model.nodes.at(p / 6).id, p % 6});
  }

  try {
    sys.pattern = brq_assembly::csc_from_triplets(sys.n_free, sys.triplets);
  } catch (const brq_assembly::AssemblyError& e) {
    fail_assembly(e);
  }
  // slot_position maps triplet s to its index in the CSC value array by a binary search for its
  // row within its column. lower_bound depends on each column's row indices being sorted.
  sys.slot_position.resize(sys.triplets.size());
  for (std::size_t s = 0; s < sys.triplets.size(); ++s) {
    const brq_assembly::Triplet& t = sys.triplets[s];
    const auto first = sys.pattern.rowind.begin() + static_cast<std::ptrdiff_t>(sys.pattern.colptr[t.col]);
    const auto last = sys.pattern.rowind.begin() + static_cast<std::ptrdiff_t>(sys.pattern.colptr[t.col + 1]);
    sys.slot_position[s] = static_cast<std::size_t>(std::lower_bound(first, last, t.row) - sys.pattern.rowind.begin());
  }
  std::vector<std::uint64_t> items(sys.triplets.size());
  for (std::size_t el = 0; el < sys.scatter.size(); ++el)
    for (const ScatterEntry& e : sys.scatter[el]) items[e.slot] = 144 * el + 12 * e.e + e.f;
  // The items are grouped by the CSC value position they land in, so tangent() can sum each
  // entry's contributions from its group.
  sys.tangent_sources = nonlinear::group_by_entry(sys.pattern.values.size(), sys.slot_position, items);
  std::vector<std::size_t> nodes;
  items.clear();
  // Each element gives two node items: 2·el for node_a and 2·el + 1 for node_b. internal_forces
  // uses item % 2 to pick the matching half of f_global.
  for (std::size_t el = 0; el < sys.elements.size(); ++el) {
    nodes.insert(nodes.end(), {sys.elements[el].node_a, sys.elements[el].node_b});
    items.insert(items.end(), {2 * el, 2 * el + 1});
  }
  sys.node_sources = nonlinear::group_by_entry(sys.n_full / 6, nodes, items);

  // Nodes carrying an applied moment need a load that depends on the current rotation vector (see
  // external_load). For each such node, its free equations and the CSC positions of its 3×3
  // rotational block are stored.
  for (std::size_t node = 0; node < sys.n_full / 6; ++node) {
    NodalMoment m{node, {sys.loads.full[6 * node + 3], sys.loads.full[6 * node + 4], sys.loads.full[6 * node + 5]}, {}, {}};
    // A node whose three moment components are all exactly zero gets no entry, and its loads stay
    // constant.
    if (m.moment[0] == 0.0 && m.moment[1] == 0.0 && m.moment[2] == 0.0) continue;
    for (std::size_t c = 0; c < 3; ++c) m.equation[c] = sys.dof_map.equation(6 * node + 3 + c);
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) {
        // Pairs involving a constrained component leave that value position empty, and tangent()
        // skips them.
        if (!m.equation[i] || !m.equation[j]) continue;
        // Every free component belongs to a bar, whose 12×12 block holds the node's 3×3 block.
        const std::size_t row = *m.equation[i], col = *m.equation[j];
        const auto first = sys.pattern.rowind.begin() + static_cast<std::ptrdiff_t>(sys.pattern.colptr[col]);
        const auto last = sys.pattern.rowind.begin() + static_cast<std::ptrdiff_t>(sys.pattern.colptr[col + 1]);
        m.value[3 * i + j] = static_cast<std::size_t>(std::lower_bound(first, last, row) - sys.pattern.rowind.begin());
      }
    sys.moments.push_back(m);
  }
  return sys;
}

namespace {
// Components 3 to 5 of a node are its rotation vector.
Vec3 rotation_vector_at(std::span<const double> u_full, std::size_t node) {
  return {u_full[6 * node + 3], u_full[6 * node + 4], u_full[6 * node + 5]};
}
}  // namespace

// Free entries start as lambda times the assembled right-hand side. Each moment node's rotational
// entries are then overwritten, not added to, with lambda·Jᵀ·m evaluated at the current rotation,
// so the loop must run after the fill.
void CorotSystem::external_load(double lambda, std::span<const double> u_full, std::span<double> f_ext) const {
  for (std::size_t i = 0; i < n_free; ++i) f_ext[i] = lambda * loads.rhs[i];
  for (const NodalMoment& m : moments) {
    const Vec3 g = jacobian_transpose_times(rotation_vector_at(u_full, m.node), m.moment);
    for (std::size_t c = 0; c < 3; ++c)
      if (m.equation[c]) f_ext[*m.equation[c]] = lambda * g[c];
  }
}

// Same as external_load but over the full vector, so the moment is also written at constrained
// components.
void CorotSystem::external_load_full(double lambda, std::span<const double> u_full, std::span<double> f_full) const {
  for (std::size_t p = 0; p < n_full; ++p) f_full[p] = lambda * loads.full[p];
  for (const NodalMoment& m : moments) {
    const Vec3 g = jacobian_transpose_times(rotation_vector_at(u_full, m.node), m.moment);
    for (std::size_t c = 0; c < 3; ++c) f_full[6 * m.node + 3 + c] = lambda * g[c];
  }
}

// Constrained components are set to zero and free ones are copied from their equation.
void CorotSystem::expand(std::span<const double> u, std::span<double> u_full) const {
  for (std::size_t p = 0; p < n_full; ++p) {
    const auto i = dof_map.equation(p);
    u_full[p] = i ? u[*i] : 0.0;
  }
}

namespace {

// Elements lie a few kB apart, too far for the hardware to see the stride: the lines an
// evaluation reads (the first block and the foundation's flag) and writes are fetched one element
// ahead.
void prefetch_corot_element(const CorotElement& el, CorotElementEval& out) {
  // Assumes 64-byte cache lines. The second argument 1 in the last prefetch hints a write.
  constexpr std::size_t kLine = 64;
  const char* hot = reinterpret_cast<const char*>(&el);
  const char* hot_end = reinterpret_cast<const char*>(&el.eccentricity) + sizeof(el.eccentricity);
  // Prefetches from the element's start through the end of its eccentricity field, then the line
  // holding the last byte of foundation.
  for (const char* p = hot; p < hot_end; p += kLine) __builtin_prefetch(p);
  __builtin_prefetch(reinterpret_cast<const char*>(&el.foundation) + sizeof(el.foundation) - 1);
  char* written = reinterpret_cast<char*>(&out);
  for (std::size_t b = 0; b < sizeof(out); b += kLine) __builtin_prefetch(written + b, 1);
}

}  // namespace

// u_full is filled first because every element gathers its 12 values from it. out is resized to
// one evaluation per element before any work starts.
std::optional<EvalFailure> CorotSystem::eval_all(std::span<const double> u, std::span<double> u_full,
                                                 Evaluations& out) const {
  expand(u, u_full);
  // An invalid element stops the loop like an exception, so the lowest one in order is reported.
  struct Invalid {
    EvalFailure failure;
  };
  out.resize(elements.size());
  const std::size_t n = elements.size();
  auto gather = [&](const CorotElement& el, brq_elements::Vec12& d) {
    for (std::size_t c = 0; c < 6; ++c) {
      d[c] = u_full[6 * el.node_a + c];
      d[6 + c] = u_full[6 * el.node_b + c];
    }
  };
  try {
    // Elements two by two: a pair is evaluated at once where it can be, else one after the other.
    brq_model::parallel_for_ordered((n + 1) / 2, kElementsPerTask / 2, [&](std::size_t pair) {
      const std::size_t k = 2 * pair;
      // Prefetches the following pair, elements k + 2 and k + 3, kept within n.
      for (std::size_t next = k + 2; next < std::min(n, k + 4); ++next) prefetch_corot_element(elements[next], out[next]);
      std::array<brq_elements::Vec12, 2> d;
      gather(elements[k], d[0]);
      if (k + 1 < n) {
        gather(elements[k + 1], d[1]);
        // When the pair routine returns true both outputs are complete. Otherwise both elements
        // are evaluated again one by one below.
        if (CorotElement::eval_pair_into(elements[k], elements[k + 1], d[0], d[1], out[k], out[k + 1])) return;
      }
      // With a lone last element this loop runs once. d[i − k] picks the gathered values matching
      // element i.
      for (std::size_t i = k; i < std::min(n, k + 2); ++i)
        if (auto bad = elements[i].eval_into(d[i - k], out[i])) throw Invalid{EvalFailure{elements[i].bar_id, *bad}};
    });
  } catch (const Invalid& invalid) {
    return invalid.failure;
  }
  return std::nullopt;
}

// This convenience overload allocates the evaluations itself and returns either them or the
// failure.
std::variant<Evaluations, EvalFailure> CorotSystem::eval_all(std::span<const double> u,
                                                             std::span<double> u_full) const {
  Evaluations out;
  if (auto failure = eval_all(u, u_full, out)) return *failure;
  return out;
}

void CorotSystem::internal_forces(const Evaluations& evals, std::span<double> f_int) const {
  const std::size_t count = std::min(elements.size(), evals.size());
  // Each node sums the end forces of the elements meeting there in its group's order. Each task
  // writes only its own node's six entries.
  brq_model::parallel_for_ordered(n_full / 6, kNodesPerTask, [&](std::size_t node) {
    std::array<double, 6> sum{};
    for (std::size_t k = node_sources.start[node]; k < node_sources.start[node + 1]; ++k) {
      const std::size_t el = node_sources.items[k] / 2;
      if (el >= count) break;
      const double* f = evals[el].f_global.data() + 6 * (node_sources.items[k] % 2);
      for (std::size_t c = 0; c < 6; ++c) sum[c] += f[c];
    }
    // All six components are written, constrained ones included, which gives residual() the
    // reactions' counterparts in f_int.
    std::copy(sum.begin(), sum.end(), f_int.begin() + static_cast<std::ptrdiff_t>(6 * node));
  });
}

ResidualNorms CorotSystem::residual(const Evaluations& evals, std::span<const double> f_ext,
                                    std::span<double> f_int, std::span<double> r) const {
  // r starts as f_ext, and the loop below subtracts f_int on free equations only.
  if (f_ext.size() != n_free) throw std::invalid_argument("corot residual: external load of wrong length");
  internal_forces(evals, f_int);
  std::copy(f_ext.begin(), f_ext.end(), r.begin());
  const std::size_t count = std::min(elements.size(), evals.size());
  // Stiff members leave an out-of-balance of about eps·k_ax·|Δ| (and eps times the rotational
  // stiffness) that no iteration removes, at their own nodes: each entry is weighed against the
  // members that meet there, so that a stiff member elsewhere excuses nothing. A NaN or infinite
  // measure adds nothing (such a state has a NaN norm anyway).
  double largest_internal = 0.0;  // maxima below skip NaN: NaN > m is false
  double largest_entry = 0.0, floor_at_largest = 0.0, beyond_floor = 0.0;
  for (std::size_t node = 0; node < n_full / 6; ++node) {
    double rounding = 0.0;
    for (std::size_t k = node_sources.start[node]; k < node_sources.start[node + 1]; ++k) {
      const std::size_t el = node_sources.items[k] / 2;
      if (el >= count) break;
      // Each element meeting the node adds the larger of its axial and rotational rounding
      // measures.
      const double m = std::max(evals[el].axial_rounding, evals[el].rotation_rounding);
      if (m < kInfinity) rounding += m;  // false for NaN
    }
    // Worked example: rounding 1e9 gives a floor of 8 · 2.22e-16 · 1e9 ≈ 1.78e-6.
    const double node_floor = kRoundingMultiple * kEpsilon * rounding;
    for (std::size_t p = 6 * node; p < 6 * node + 6; ++p) {
      const auto i = dof_map.equation(p);
      if (!i) continue;
      r[*i] -= f_int[p];
      const double a = std::fabs(f_int[p]);
      if (a > largest_internal) largest_internal = a;
      const double entry = std::fabs(r[*i]);
      // floor_at_largest keeps the floor of the node holding the largest entry. beyond_floor keeps
      // the largest entry that exceeds its own node's floor.
      if (entry > largest_entry) largest_entry = entry, floor_at_largest = node_floor;
      if (entry > node_floor && entry > beyond_floor) beyond_floor = entry;
    }
  }
  double load = 0.0;
  for (double v : f_ext) {
    const double a = std::fabs(v);
    if (a > load) load = a;
  }
  // Element end forces join the reference: members can carry large forces that cancel at every
  // node, as two flat bars of a truss under no load do.
  double largest_end_force = 0.0;
  for (const CorotElementEval& e : evals)
    for (double f : e.f_global) largest_end_force = std::max(largest_end_force, std::fabs(f));
  // The returned fields are the residual's infinity norm and the reference. The reference is the
  // largest of the load, the internal force, the end force and the smallest normal. The floor at
  // the largest entry and the largest entry beyond its floor follow.
  return {nonlinear::inf_norm(r.first(n_free)), std::max({load, largest_internal, largest_end_force, kSmallestNormal}),
          floor_at_largest, beyond_floor};
}

// The floor can only raise the tolerance when no entry exceeds its own node's floor by more than
// the base tolerance. For example, with a base of 1e-8 and a floor of 1e-6, beyond_floor 0 gives
// 1e-6, but beyond_floor 1e-5 gives 1e-8.
double residual_tolerance(const ResidualNorms& norms, double tol_rel, double tol_abs) {
  const double tolerance = std::max(tol_rel * norms.reference, tol_abs);
  return norms.beyond_floor <= tolerance ? std::max(tolerance, norms.floor) : tolerance;
}

// The rounding floor is allowed only when the load increment itself lies within the base
// tolerance; otherwise the base tolerance is returned.
double entry_tolerance(const ResidualNorms& norms, double tol_rel, double tol_abs, double load_increment) {
  const double without_floor = std::max(tol_rel * norms.reference, tol_abs);
  return load_increment <= without_floor ? residual_tolerance(norms, tol_rel, tol_abs) : without_floor;
}

const brq_solver::CscMatrix& CorotSystem::tangent(const Evaluations& evals, double lambda,
                                                  std::span<const double> u_full, brq_solver::CscMatrix& k) const {
  // k's storage is reused when its shape matches the pattern; otherwise the structure is copied
  // and the values are resized.
  if (k.n != pattern.n || k.rowind.size() != pattern.rowind.size() || k.colptr.size() != pattern.colptr.size()) {
    k.n = pattern.n;
    k.colptr = pattern.colptr;
    k.rowind = pattern.rowind;
    k.values.resize(pattern.values.size());
  }
  // −0.0 + x is x for every x, −0.0 included: the sums equal those of the triplet build.
  nonlinear::sum_entries(
      k, tangent_sources, -0.0,
      [&](std::uint64_t item) {
        if (item / 144 >= evals.size()) return -0.0;  // adds nothing
        const brq_elements::Mat12& ke = evals[item / 144].k_global;
        // For example, item 449 decodes to element 3, e = 1, f = 5. Averaging ke with its
        // transpose keeps the assembled matrix symmetric.
        const std::size_t e = (item % 144) / 12, f = item % 12;
        return 0.5 * (ke[12 * e + f] + ke[12 * f + e]);
      },
      k.values);
  // The load stiffness of a spatial moment is not symmetric (it vanishes at ψ = 0 but for its
  // skew part); the symmetric factorisation takes its symmetric part.
  for (const NodalMoment& m : moments) {
    // The moment's load term enters with a minus sign, since the residual is f_ext − f_int. Only
    // its symmetric part goes here.
    const Mat3 d = d_jl_t_g(rotation_vector_at(u_full, m.node), m.moment);
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j)
        if (m.value[3 * i + j]) k.values[*m.value[3 * i + j]] -= lambda * 0.5 * (d[3 * i + j] + d[3 * j + i]);
  }
  return k;
}

// Returns the skew part of the moment load stiffness that tangent() leaves out, as a dense k×k
// block over the moment equations. The result is empty when there are more than kMaxRestEquations
// equations or lambda is zero.
nonlinear::LowRankRest CorotSystem::skew_load_rest(double lambda, std::span<const double> u_full) const {
  nonlinear::LowRankRest rest;
  for (const NodalMoment& m : moments)
    for (const auto& eq : m.equation)
      if (eq) rest.equations.push_back(*eq);
  const std::size_t k = rest.equations.size();
  if (k > kMaxRestEquations || lambda == 0.0) return {};
  rest.c.assign(k * k, 0.0);
  // Rows and columns follow the order in which equations were listed above: moment by moment, free
  // components in order.
  std::size_t first = 0;  // the node's first row in the block
  for (const NodalMoment& m : moments) {
    const Mat3 d = d_jl_t_g(rotation_vector_at(u_full, m.node), m.moment);
    std::size_t row = first;
    for (std::size_t i = 0; i < 3; ++i) {
      if (!m.equation[i]) continue;
      std::size_t col = first;
      for (std::size_t j = 0; j < 3; ++j) {
        if (!m.equation[j]) continue;
        // Added to the symmetric half stored in the tangent, this skew half restores −lambda·d on
        // the free components.
        rest.c[k * row + col] = -lambda * 0.5 * (d[3 * i + j] - d[3 * j + i]);
        ++col;
      }
      ++row;
    }
    // The next node's block starts after this node's free components, which number zero to three.
    first = row;
  }
  return rest;
}

}  // namespace brq_analysis::corot
