// The element state with the station planes among the unknowns. Solving each station for its
// forces fails where a section has reached its capacity surface: a fibre section yielded but for a
// few fibres has a singular tangent, its forces no longer fix its deformation, and a force target a
// hair past the surface has no plane at all. Driven by their planes, the stations always have
// forces; the basic forces and the planes are then solved together for compatibility with the
// target deformations and for equilibrium at every station.
#include <cmath>

#include "brq_fiber/frame/fiber_frame_element.hpp"
#include "engine/engine_checks.hpp"

namespace brq_fiber::frame {

namespace {

// The rows of a plane's unknowns (eps0, theta_z, theta_y) in the section deformation
// (eps0, −theta_z, theta_y) and of the section forces (N, Mz, My) in the engine's (N, −Mz, My).
constexpr std::array<double, 3> kEngineSign{1.0, -1.0, 1.0};

// A section whose fibres have all yielded has a zero tangent: its forces are frozen, and a node
// where two such sections meet would have no stiffness at all. This fraction of the elastic
// tangent keeps every station, and the basic stiffness, regular; it only shapes the Newton steps.
constexpr double kTangentFloor = 1e-9;

}  // namespace

struct FiberFrameElement::PlaneState {
  Vector6 q{};
  std::vector<StationState> stations;
  Vector6 v{};  // deformations the planes integrate to
  double misfit = 0.0;  // largest residual over its tolerance, compatibility and station forces alike
};

FiberFrameElement::PlaneState FiberFrameElement::plane_state(const Vector6& q, std::vector<StationState> stations,
                                                            const Vector6& v_target, const Vector6& tolerance,
                                                            const engine::SectionSolveOptions& section) const {
  PlaneState st{q, std::move(stations), {}, 0.0};
  for (std::size_t a = 0; a < 6; ++a)
    for (std::size_t b = 0; b < 6; ++b) st.v[a] += f_base_[a][b] * q[b];
  const engine::SectionSolveOptions station_options = station_solve_options(q, section);
  const auto raise = [&](double r) { st.misfit = std::isnan(r) || std::isnan(st.misfit) ? NAN : std::fmax(st.misfit, r); };
  for (std::size_t i = 0; i < stations_.size(); ++i) {
    const Station& at = stations_[i];
    StationState& s = st.stations[i];
    const engine::TangentResultants tr = engine::tangent_resultants_raw(fibers_, laws_, s.plane);
    s.s = tr.s;
    s.k = tr.k;
    s.iterations = 0;
    accumulate_station_deformation(st.v, s.plane, at.xi, at.w);
    const engine::Resultants target = station_target(q, at.xi);
    const engine::ResidualScales scales = engine::residual_scales(fibers_, laws_, target, station_options.eps_ref);
    raise(engine::scaled_residual(tr.s, target, scales) / section.tol_rel);
  }
  for (std::size_t j = 0; j < 6; ++j) raise(std::abs(st.v[j] - v_target[j]) / tolerance[j]);
  return st;
}

// Rows: compatibility (6) then three per station; columns: Δq (6) then the three plane unknowns
// (eps0, theta_z, theta_y) per station.
std::vector<double> FiberFrameElement::coupled_jacobian(const PlaneState& st, double floor) const {
  const std::size_t n = 6 + 3 * stations_.size();
  std::vector<double> j(n * n, 0.0);
  for (std::size_t a = 0; a < 6; ++a)
    for (std::size_t b = 0; b < 6; ++b) j[n * a + b] = f_base_[a][b];
  for (std::size_t i = 0; i < stations_.size(); ++i) {
    const Station& at = stations_[i];
    const std::size_t col = 6 + 3 * i;
    const std::array<std::array<double, 6>, 3> b = force_interpolation(at.xi);
    for (std::size_t r = 0; r < 3; ++r) {
      // Compatibility: ∂v/∂plane = w·b(ξ)ᵀ, signed as the deformation each plane unknown gives.
      for (std::size_t a = 0; a < 6; ++a) j[n * a + col + r] += at.w * kEngineSign[r] * b[r][a];
      // Station equilibrium s(plane) = target(q): the tangent, less the target's rows in q.
      for (std::size_t c = 0; c < 3; ++c) j[n * (col + r) + col + c] = st.stations[i].k[r][c] + floor * k0_[r][c];
      for (std::size_t a = 0; a < 6; ++a) j[n * (col + r) + a] = -kEngineSign[r] * b[r][a];
    }
  }
  return j;
}

std::optional<FrameEval> FiberFrameElement::eval_with_planes(const Vector6& v_target, const Vector6& tolerance,
                                                             const Vector6& q, std::vector<StationState> stations,
                                                             const FrameSolveOptions& options,
                                                             std::uint64_t& count) const {
  const engine::SectionSolveOptions& opt = options.element;
  const std::size_t n = 6 + 3 * stations_.size();
  PlaneState at = plane_state(q, std::move(stations), v_target, tolerance, options.section);
  // Rows of deformations and of forces, columns of forces, moments, strains and curvatures: every
  // row, then every column, is divided by its largest entry, so that the pivoting and the
  // singularity test see the same matrix in any units.
  struct Scaled {
    linalg::DenseLu lu;
    std::vector<double> row, column;
    std::vector<double> solve(std::vector<double> rhs) const {
      for (std::size_t r = 0; r < rhs.size(); ++r) rhs[r] *= row[r];
      std::vector<double> x = linalg::lu_solve(lu, rhs);
      for (std::size_t c = 0; c < x.size(); ++c) x[c] *= column[c];
      return x;
    }
  };
  const auto factor = [&](const PlaneState& st, double floor) -> std::optional<Scaled> {
    std::vector<double> j = coupled_jacobian(st, floor);
    Scaled out{{}, std::vector<double>(n, 1.0), std::vector<double>(n, 1.0)};
    for (std::size_t r = 0; r < n; ++r) {
      double largest = 0.0;
      for (std::size_t c = 0; c < n; ++c) largest = std::fmax(largest, std::abs(j[n * r + c]));
      if (largest > 0.0) out.row[r] = 1.0 / largest;
      for (std::size_t c = 0; c < n; ++c) j[n * r + c] *= out.row[r];
    }
    for (std::size_t c = 0; c < n; ++c) {
      double largest = 0.0;
      for (std::size_t r = 0; r < n; ++r) largest = std::fmax(largest, std::abs(j[n * r + c]));
      if (largest > 0.0) out.column[c] = 1.0 / largest;
      for (std::size_t r = 0; r < n; ++r) j[n * r + c] *= out.column[c];
    }
    std::optional<linalg::DenseLu> lu = linalg::lu_pp(n, std::move(j));
    if (!lu) return std::nullopt;
    out.lu = std::move(*lu);
    return out;
  };

  while (!(at.misfit <= 1.0)) {  // a NaN misfit is not converged
    if (count >= opt.max_iterations) return std::nullopt;
    std::optional<Scaled> lu = factor(at, 0.0);
    if (!lu) lu = factor(at, kTangentFloor);
    if (!lu) return std::nullopt;
    std::vector<double> rhs(n, 0.0);
    for (std::size_t a = 0; a < 6; ++a) rhs[a] = v_target[a] - at.v[a];
    for (std::size_t i = 0; i < stations_.size(); ++i) {
      const engine::Resultants target = station_target(at.q, stations_[i].xi);
      const engine::Resultants& s = at.stations[i].s;
      const std::array<double, 3> out{target.n - s.n, target.mz - s.mz, target.my - s.my};
      for (std::size_t r = 0; r < 3; ++r) rhs[6 + 3 * i + r] = out[r];
    }
    const std::vector<double> dx = lu->solve(std::move(rhs));
    ++count;

    bool accepted = false;
    double t = 1.0;
    for (std::uint64_t trial = 0; trial < opt.max_backtracks && !accepted; ++trial, t *= 0.5) {
      Vector6 q_trial = at.q;
      for (std::size_t j = 0; j < 6; ++j) q_trial[j] += t * dx[j];
      std::vector<StationState> planes_trial = at.stations;
      for (std::size_t i = 0; i < stations_.size(); ++i) {
        engine::StrainPlane& p = planes_trial[i].plane;
        p.eps0 += t * dx[6 + 3 * i];
        p.theta_z += t * dx[6 + 3 * i + 1];
        p.theta_y += t * dx[6 + 3 * i + 2];
      }
      PlaneState trial_state = plane_state(q_trial, std::move(planes_trial), v_target, tolerance, options.section);
      if (trial_state.misfit < at.misfit || trial_state.misfit <= 1.0) {
        at = std::move(trial_state);
        accepted = true;
      }
    }
    if (!accepted) return std::nullopt;
  }

  // The basic stiffness: the change of q under a change of the target deformations alone.
  const std::optional<Scaled> lu = factor(at, kTangentFloor);
  if (!lu) return std::nullopt;
  Matrix6 k{};
  for (std::size_t c = 0; c < 6; ++c) {
    std::vector<double> rhs(n, 0.0);
    rhs[c] = 1.0;
    const std::vector<double> column = lu->solve(std::move(rhs));
    for (std::size_t r = 0; r < 6; ++r) k[r][c] = column[r];
  }
  return FrameEval{std::move(at.stations), at.q, k, count, at.v};
}

}  // namespace brq_fiber::frame
