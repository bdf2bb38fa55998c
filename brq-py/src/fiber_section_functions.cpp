// The fibre-section functions: resultants and tangent of a strain plane, axial and full
// equilibrium, moment-curvature and interaction traces, over a fibre list and a law table.
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "brq_fiber/engine/fiber_engine_error.hpp"
#include "brq_fiber/engine/interaction.hpp"
#include "brq_fiber/engine/section_engine.hpp"
#include "brq_py/ambient_law.hpp"
#include "brq_py/fiber_args.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

namespace engine = brq_fiber::engine;
using Fibers = std::vector<brq_fiber::Fiber>;
using Laws = std::vector<brq_fiber::ambient::AmbientLaw>;

Ref resultant_list(const engine::Resultants& s) { return values::f64_list(std::array{s.n, s.mz, s.my}); }

Ref resultants(const Fibers& fibers, const Laws& laws, double eps0, double theta_y, double theta_z) {
  const engine::Resultants s = engine::resultants(fibers, laws, {eps0, theta_y, theta_z});
  return values::f64_tuple(std::array{s.n, s.mz, s.my});
}
constexpr Method kResultants{
    Sig{"fiber_resultants", arg("fibers", fibers_of), arg("laws", laws_of), f64("eps0"), f64("theta_y"),
        f64("theta_z")},
    &resultants,
    "Resultants `(N, Mz, My)` of the strain plane eps = eps0 + theta_z*y + theta_y*z over the\n"
    "fibres `(y, z, area, law_index)`, moments about the origin of the fibre axes."};

// The raw tangent routine checks nothing: the fibres and the plane are validated here.
Ref tangent_resultants(const Fibers& fibers, const Laws& laws, const std::array<double, 3>& plane) {
  engine::validate_fibers(fibers, laws);
  for (double component : plane) {
    if (!std::isfinite(component)) throw engine::FiberEngineError(engine::FiberEngineError::NotFinite{"strain plane"});
  }
  const engine::TangentResultants t = engine::tangent_resultants_raw(fibers, laws, {plane[0], plane[1], plane[2]});
  return values::tuple(resultant_list(t.s),
                       values::list_of(t.k, [](const std::array<double, 3>& row) { return values::f64_list(row); }));
}
constexpr Method kTangentResultants{
    Sig{"fiber_tangent_resultants", arg("fibers", fibers_of), arg("laws", laws_of),
        arg("plane", convert::f64_tuple<3>)},
    &tangent_resultants,
    "Resultants and section tangent at `plane` = (eps0, theta_y, theta_z): `([N, Mz, My], k)` with\n"
    "k[i][j] the derivative of resultant i by unknown j, the unknowns in the order\n"
    "(eps0, theta_z, theta_y)."};

Ref solve_axial(const Fibers& fibers, const Laws& laws, double theta_y, double theta_z, double n_target) {
  const engine::AxialSolution a = engine::solve_axial(fibers, laws, engine::AxialOptions{}, theta_y, theta_z, n_target);
  return values::tuple(values::f64(a.eps0), values::f64(a.n), values::f64(a.mz), values::f64(a.my),
                       values::u64(a.iterations));
}
constexpr Method kSolveAxial{
    Sig{"fiber_solve_axial", arg("fibers", fibers_of), arg("laws", laws_of), f64("theta_y"), f64("theta_z"),
        f64("n_target")},
    &solve_axial,
    "Axial strain with N = `n_target` at the fixed curvatures, by bracketing and bisection: returns\n"
    "`(eps0, n, mz, my, iterations)`."};

Ref solve_resultants(const Fibers& fibers, const Laws& laws, const std::array<double, 3>& targets,
                     std::uint64_t max_iterations) {
  engine::SectionSolveOptions options;
  options.max_iterations = max_iterations;
  const engine::SectionSolution s =
      engine::solve_resultants(fibers, laws, {targets[0], targets[1], targets[2]}, std::nullopt, options);
  return values::tuple(values::f64(s.plane.eps0), values::f64(s.plane.theta_y), values::f64(s.plane.theta_z),
                       resultant_list(s.s), values::u64(s.iterations));
}
constexpr Method kSolveResultants{
    Sig{"fiber_solve_resultants", arg("fibers", fibers_of), arg("laws", laws_of),
        arg("targets", convert::f64_tuple<3>), u64("max_iterations", 400)},
    &solve_resultants,
    "Strain plane in equilibrium with `targets` = (N, Mz, My), by Newton from the zero plane:\n"
    "returns `(eps0, theta_y, theta_z, [N, Mz, My], iterations)`."};

Ref m_kappa(const Fibers& fibers, const Laws& laws, double n_target,
            const std::vector<std::pair<double, double>>& curvatures) {
  return values::list_of(engine::m_kappa(fibers, laws, curvatures, engine::AxialOptions{}, n_target),
                         [](const engine::AxialSolution& a) {
                           return values::f64_tuple(std::array{a.theta_y, a.theta_z, a.eps0, a.n, a.mz, a.my});
                         });
}
constexpr Method kMKappa{
    Sig{"fiber_m_kappa", arg("fibers", fibers_of), arg("laws", laws_of), f64("n_target"),
        arg("curvatures", convert::f64_pair_list)},
    &m_kappa,
    "Moment-curvature trace at constant N = `n_target`: one `(theta_y, theta_z, eps0, n, mz, my)`\n"
    "per curvature pair `(theta_y, theta_z)`, in order."};

Ref interaction(const Fibers& fibers, const Laws& laws, double n_target, const std::vector<double>& alphas) {
  return values::list_of(engine::interaction_curve(fibers, laws, alphas, engine::AxialOptions{}, n_target),
                         [](const engine::InteractionPoint& p) {
                           const engine::AxialSolution& a = p.solution;
                           return values::f64_tuple(std::array{p.alpha, p.kappa, a.eps0, a.n, a.mz, a.my});
                         });
}
constexpr Method kInteraction{
    Sig{"fiber_interaction", arg("fibers", fibers_of), arg("laws", laws_of), f64("n_target"),
        arg("alphas", convert::f64_list)},
    &interaction,
    "Ultimate interaction points at N = `n_target`: per curvature direction `alpha` (rad;\n"
    "theta_y = kappa*sin(alpha), theta_z = kappa*cos(alpha)) the largest curvature keeping every\n"
    "fibre within its law's strain bounds, as `(alpha, kappa, eps0, n, mz, my)`."};

}  // namespace

PyMethodDef* fiber_resultants_function() { return function_def<kResultants>(); }
PyMethodDef* fiber_tangent_resultants_function() { return function_def<kTangentResultants>(); }
PyMethodDef* fiber_solve_axial_function() { return function_def<kSolveAxial>(); }
PyMethodDef* fiber_solve_resultants_function() { return function_def<kSolveResultants>(); }
PyMethodDef* fiber_m_kappa_function() { return function_def<kMKappa>(); }
PyMethodDef* fiber_interaction_function() { return function_def<kInteraction>(); }

}  // namespace brasquel
