// Direct Newmark/HHT integration over the free DOFs of a model, every instant stored.
#include <cmath>
#include <cstddef>
#include <string>

#include "brq_analysis/dynamics/time_integration.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/out_of_memory.hpp"
#include "dense_model.hpp"
#include "newmark_stepper.hpp"

namespace brq_analysis::dynamics {
namespace {

// Refuses through detail::refuse when `found` differs from `n`, with a message that names the item
// and both counts. The caller skips this check for an empty u0 or v0, so an empty initial state is
// never refused for its length.
void check_length(const std::string& what, std::size_t found, std::size_t n) {
  if (found != n)
    detail::refuse(brq_model::fmt("time_integrate: {} has {} entries, expected {} free DOFs", what, found, n));
}

// A non-finite input would only come back as a non-finite history.
void check_finite(const std::string& what, std::span<const double> x) {
  for (std::size_t i = 0; i < x.size(); ++i)
    if (!std::isfinite(x[i])) detail::refuse(brq_model::fmt("time_integrate: {}[{}] is non-finite", what, i));
}

// Sums x[i] * y[i] over the length of x, so y must hold at least as many entries as x. Here it
// only serves the energy of each stored instant.
double dot(std::span<const double> x, std::span<const double> y) {
  double s = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) s += x[i] * y[i];
  return s;
}

}  // namespace

namespace detail {

// A function-local static, built on the first call and returned by reference, so every call shares
// one road object.
const DenseRoad& time_integration_road() {
  static const DenseRoad road{
      "linear time-history integration (Newmark/HHT)",
      "linear/dynamic consumption of the Card-1 K_comb surrogate with a cable_regime stamp (docs/24 s.3.1; docs/21 "
      "s.5.4 rule 1 amendment)",
      "time_integrate: dense matrices of order {} exceed the limit of {}",
      "",  // a non-finite stiffness propagates into the run
  };
  return road;
}

}  // namespace detail

TimeHistory time_integrate(const brq_model::Model& model, std::span<const std::vector<double>> force,
                           std::span<const double> u0, std::span<const double> v0, const NewmarkParams& params,
                           double dt, double rayleigh_a, double rayleigh_b) {
  detail::DenseModel dm = detail::prepare_dense_model(model, detail::time_integration_road());
  const std::size_t n = dm.dofs.n_free;
  // An empty u0 or v0 is accepted as it is and handed on empty to the stepper. check_finite on an
  // empty span loops zero times.
  if (!u0.empty()) check_length("u0", u0.size(), n);
  if (!v0.empty()) check_length("v0", v0.size(), n);
  // Every force row must hold exactly n values. The number of rows is not checked against
  // anything.
  for (std::size_t k = 0; k < force.size(); ++k)
    check_length(brq_model::fmt("force row {}", k), force[k].size(), n);
  check_finite("u0", u0);
  check_finite("v0", v0);
  for (std::size_t k = 0; k < force.size(); ++k) check_finite(brq_model::fmt("force[{}]", k), force[k]);

  // The operators are built from the dense stiffness and mass before those are released. After the
  // two assignments below, dm's matrices are empty and must not be read. The energy reads
  // ops.stiffness and ops.mass instead.
  const detail::NewmarkOperators ops =
      detail::newmark_operators(dm.stiffness, dm.mass, rayleigh_a, rayleigh_b, params, dt);
  dm.stiffness = DenseMatrix{};
  dm.mass = DenseMatrix{};

  TimeHistory out;
  out.dt = dt;
  // With no force rows, one instant is still reserved and expected. With 100 rows, 100 instants
  // are reserved.
  const std::size_t instants = force.empty() ? 1 : force.size();
  // The reservations and the stepping run inside brq_model::building, under a text that names the
  // size of the whole history.
  brq_model::building(brq_model::fmt("the time history of {} instants of {} free DOFs", instants, n), [&] {
    out.displacements.reserve(instants);
    out.velocities.reserve(instants);
    out.accelerations.reserve(instants);
    out.energy.reserve(instants);
    detail::newmark_steps(
        ops, params, dt, u0, v0, force.size(), [&](std::size_t k) { return std::span<const double>(force[k]); },
        [&](std::span<const double> u, std::span<const double> v, std::span<const double> a) {
          // Energy is 0.5 (u·Ku + v·Mv), using the matrices held by ops. For example, with n = 1,
          // K = 4, M = 2, u = 1 and v = 3, it is 0.5 × (4 + 18) = 11.
          out.energy.push_back(0.5 * (dot(u, ops.stiffness.times(u)) + dot(v, ops.mass.times(v))));
          // Each instant is copied out of the stepper's spans, which are only read during the
          // callback.
          out.displacements.emplace_back(u.begin(), u.end());
          out.velocities.emplace_back(v.begin(), v.end());
          out.accelerations.emplace_back(a.begin(), a.end());
        });
  });
  return out;
}

}  // namespace brq_analysis::dynamics
