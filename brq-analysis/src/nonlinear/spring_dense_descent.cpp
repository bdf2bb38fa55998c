#include "nonlinear/spring_dense_descent.hpp"

#include <Eigen/Dense>
#include <vector>

#include "brq_model/interrupt.hpp"
#include "nonlinear/spring_ray.hpp"

namespace brq_analysis::nonlinear {
namespace {

// Eigenvalues of the set's stiffness above this share of the largest hold their motion: some
// hundred roundings of it.
constexpr double kHeldEigenShare = 1e-13;
// Where the steps stop lowering the residual, the least one met stands when it is below this share
// of its forces: a dense solve rounds on the whole stiffness, and beside springs ten billion times
// softer than the structure that leaves some 1e-6 of the springs' forces (per equation, the point
// is then not in balance to the rounding of its own terms, which the sets' factor reaches).
constexpr double kDenseBalanceShare = 1e-5;
// Dense steps at most: each costs some 1e7 flops at the largest order, and beds that settle take
// a few dozen.
constexpr int kMostDenseSteps = 200;
// Steps without a lower residual that end the descent once that residual is below the share
// (further off, the energy's steps may raise it for a while).
constexpr int kDenseIdleSteps = 4;

// K₀ of the structure without its springs, column by column.
Eigen::MatrixXd structure_matrix(const ContactProblem& problem) {
  const std::size_t n = problem.factor.order();
  const std::vector<SpringState> none(problem.terms.size(), SpringState::AtLower);
  Eigen::MatrixXd out(static_cast<Eigen::Index>(n), static_cast<Eigen::Index>(n));
  std::vector<double> unit(n, 0.0), column(n);
  for (std::size_t c = 0; c < n; ++c) {
    unit[c] = 1.0;
    problem.factor.multiply(none, 0.0, unit, column);
    unit[c] = 0.0;
    for (std::size_t r = 0; r < n; ++r) out(static_cast<Eigen::Index>(r), static_cast<Eigen::Index>(c)) = column[r];
  }
  return out;
}

// The step from u in the set `states` whose residual is r: the Newton step on the motions the set
// holds, and where that is nothing, the residual along those it does not.
Eigen::VectorXd dense_step(const ContactProblem& problem, const Eigen::MatrixXd& k0,
                           std::span<const SpringState> states, const Eigen::VectorXd& r) {
  Eigen::MatrixXd h = k0;
  for (std::size_t j = 0; j < states.size(); ++j)
    if (states[j] == SpringState::Contact) {
      const auto e = static_cast<Eigen::Index>(problem.terms[j].equation);
      h(e, e) += problem.terms[j].k;
    }
  const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(h);
  const Eigen::VectorXd& lambda = eigen.eigenvalues();
  const double held = kHeldEigenShare * lambda.cwiseAbs().maxCoeff();
  const Eigen::VectorXd along = eigen.eigenvectors().transpose() * r;
  Eigen::VectorXd newton = Eigen::VectorXd::Zero(r.size()), free = Eigen::VectorXd::Zero(r.size());
  for (Eigen::Index m = 0; m < lambda.size(); ++m) {
    if (lambda[m] > held)
      newton[m] = along[m] / lambda[m];
    else
      free[m] = along[m];
  }
  const Eigen::VectorXd step = eigen.eigenvectors() * newton;
  if (step.cwiseAbs().maxCoeff() > 0.0) return step;
  return eigen.eigenvectors() * free;
}

}  // namespace

std::optional<ContactPoint> descend_dense(const ContactProblem& problem, std::span<const double> start,
                                          std::uint64_t solves_allowed) {
  const std::size_t n = problem.factor.order();
  if (n > kDenseDescentOrder) return std::nullopt;
  const Eigen::MatrixXd k0 = structure_matrix(problem);
  std::vector<double> u(start.begin(), start.end()), ku(n), d(n);
  std::optional<ContactPoint> best;
  double least = 0.0;  // best's imbalance
  for (int idle = 0, steps = 0; steps < kMostDenseSteps && problem.factor.solves() < solves_allowed; ++steps) {
    brq_model::check_interrupt();
    std::vector<SpringState> states = problem.regions_at(u);
    if (problem.in_balance(states, u)) return ContactPoint{std::move(u), std::move(states)};
    if (const double now = problem.imbalance(states, u); !best || now < least) {
      best = ContactPoint{u, states};
      least = now;
      idle = 0;
    } else if (least <= kDenseBalanceShare && ++idle >= kDenseIdleSteps) {
      break;  // the rounding of the dense steps: the energy falls, but no longer the residual
    }
    const std::vector<double> b = problem.set_load(states, 0.0);
    problem.factor.multiply(states, 0.0, u, ku);
    Eigen::VectorXd r(static_cast<Eigen::Index>(n));
    for (std::size_t e = 0; e < n; ++e) r[static_cast<Eigen::Index>(e)] = b[e] - ku[e];
    const Eigen::VectorXd step = dense_step(problem, k0, states, r);
    problem.factor.count_solve();
    for (std::size_t e = 0; e < n; ++e) d[e] = step[static_cast<Eigen::Index>(e)];
    const std::vector<double> s = term_displacements(problem.terms, u), ds = term_displacements(problem.terms, d);
    const SpringRay ray{problem.terms, s, ds, -r.dot(step), step.dot(k0 * step), 0.0};
    const std::optional<double> t = ray.minimum();
    if (!t) return std::nullopt;
    for (std::size_t e = 0; e < n; ++e) u[e] += *t * d[e];
  }
  if (best && least <= kDenseBalanceShare) return best;
  return std::nullopt;
}

}  // namespace brq_analysis::nonlinear
