// Critical multiplier of K_e − KG(N_cte) − λ·KG(N_var) by a bracket and inertia bisection.
#include <algorithm>
#include <cmath>
#include <limits>

#include "brq_analysis/results/geometric_axial.hpp"
#include "brq_solver/sparse_ldlt.hpp"
#include "second_order_common.hpp"

namespace brq_analysis::nonlinear {
namespace {

using E = SecondOrderError;

std::vector<double> axial_of(const CaseResult& c) {
  std::vector<double> n;
  n.reserve(c.bar_forces.size());
  for (std::size_t b = 0; b < c.bar_forces.size(); ++b) n.push_back(mean_axial_force(c.bar_forces.f_local(b)));
  return n;
}

// The pencil on one fixed structure; probe(λ) tells whether positive definiteness is lost.
class Pencil {
 public:
  Pencil(std::size_t n, std::vector<brq_assembly::Triplet> base, const brq_solver::CscMatrix& kg_var)
      : n_(n), variable_(csc_triplets(kg_var, 1.0)), list_(with_slots(std::move(base), variable_)),
        base_size_(list_.size() - variable_.size()), matrix_(detail::fixed_pattern(n, list_)) {}

  // Only an exactly zero pivot is a flip; a NaN or infinite one is a broken matrix.
  bool flips_at(double lambda) {
    for (std::size_t k = 0; k < variable_.size(); ++k) list_[base_size_ + k].value = -(lambda * variable_[k].value);
    if (auto failed = refactor_kt(slots_, matrix_.refill(list_))) {
      if (failed->zero_pivot()) return true;
      detail::fail_solve(*failed);
    }
    const std::vector<double> d = slots_.factor->d_values();
    return std::any_of(d.begin(), d.end(), [](double v) { return v < 0.0; });
  }

  // A multiplier past which the pencil cannot stay positive definite, from its own terms: for
  // every i with g_ii > 0 the unit vector e_i bounds the first multiplier by a_ii / g_ii, so at
  // twice the least of these a diagonal term is negative. None when no g_ii is positive.
  std::optional<double> flip_bound() const {
    std::vector<double> a(n_, 0.0), g(n_, 0.0);
    for (std::size_t k = 0; k < base_size_; ++k)
      if (list_[k].row == list_[k].col) a[list_[k].row] += list_[k].value;
    for (const brq_assembly::Triplet& t : variable_)
      if (t.row == t.col) g[t.row] += t.value;
    double least = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < a.size(); ++i)
      if (g[i] > 0.0 && a[i] > 0.0) least = std::min(least, a[i] / g[i]);
    const double bound = 2.0 * least;
    if (!std::isfinite(bound) || !(bound > 0.0)) return std::nullopt;
    return bound;
  }

 private:
  static std::vector<brq_assembly::Triplet> with_slots(std::vector<brq_assembly::Triplet> base,
                                                       const std::vector<brq_assembly::Triplet>& variable) {
    for (const brq_assembly::Triplet& t : variable) base.push_back({t.row, t.col, 0.0});
    return base;
  }

  std::size_t n_ = 0;
  std::vector<brq_assembly::Triplet> variable_;
  std::vector<brq_assembly::Triplet> list_;
  std::size_t base_size_ = 0;
  FixedPatternMatrix matrix_;
  FactorSlots slots_;
};

// Bisection of [lo, hi] (hi flips, lo does not) down to a relative width; the midpoint.
template <typename Flips>
double bisect_flip(double lo, double hi, double tol_rel, Flips&& flips) {
  while (hi - lo > tol_rel * hi) {
    const double mid = (lo + hi) * 0.5;
    if (mid <= lo || mid >= hi) break;
    (flips(mid) ? hi : lo) = mid;
  }
  return (lo + hi) * 0.5;
}

}  // namespace

double buckling_lambda_bisection(const brq_model::Model& model, std::optional<std::size_t> cte_case,
                                 std::size_t var_case, const SecondOrderOptions& opt) {
  validate_options(opt);
  detail::refuse_cables(model, "the FLAMBEMENT lambda-bisection (K, KG pencil)",
                        "a cable-aware geometric stiffness on a converged solve_cable_static state (docs/21 s.5.4 rule 11)");
  const StaticPipeline pipe = detail::prepare_pipeline(model);
  std::vector<CaseResult> cases;
  try {
    cases = pipe.solve_cases_prepared(model, model.load_cases);
  } catch (AnalysisError& e) {
    detail::fail(std::move(e));
  }
  if (var_case >= cases.size()) throw E(E::CaseOutOfRange{"variable", var_case, cases.size()});
  const std::vector<double> n_var = axial_of(cases[var_case]);
  if (std::none_of(n_var.begin(), n_var.end(), [](double v) { return v != 0.0; }))
    throw E(E::ZeroAxialVariable{var_case});

  std::vector<brq_assembly::Triplet> base = csc_triplets(pipe.stiffness, 1.0);
  if (cte_case) {
    if (*cte_case >= cases.size()) throw E(E::CaseOutOfRange{"constant", *cte_case, cases.size()});
    for (const brq_assembly::Triplet& t : csc_triplets(detail::geometric(pipe, axial_of(cases[*cte_case])), -1.0))
      base.push_back(t);
  }
  Pencil pencil(pipe.dofs.n_free, std::move(base), detail::geometric(pipe, n_var));

  if (pencil.flips_at(0.0)) throw E(E::NotPositiveDefinite{cte_case});
  // The bracket grows up to lambda_max (λ = 1 is probed whatever the cap). Where the pencil's own
  // terms bound the multiplier, it starts at that bound, or at the cap below it, whatever the scale
  // of the loads: a load of 1e-8 buckles at 1e8 times the multiplier of a unit load.
  const double cap = std::max(opt.lambda_max, 1.0);
  const std::optional<double> bound = pencil.flip_bound();
  double lo = 0.0, hi = bound ? std::min(*bound, cap) : 1.0;
  while (!pencil.flips_at(hi)) {
    if (hi >= cap) throw E(E::NoInertiaFlip{opt.lambda_max});
    lo = hi;
    hi = 2.0 * hi;
    if (hi > cap) {
      if (!bound) throw E(E::NoInertiaFlip{opt.lambda_max});
      hi = cap;
    }
  }
  // The bound may lie far above the multiplier (as the mesh squared): steps of 8 down to it.
  while (lo == 0.0) {
    const double down = hi / 8.0;
    if (!(down > 0.0)) break;
    (pencil.flips_at(down) ? hi : lo) = down;
  }
  return bisect_flip(lo, hi, opt.lambda_tol_rel, [&](double mid) { return pencil.flips_at(mid); });
}

}  // namespace brq_analysis::nonlinear
