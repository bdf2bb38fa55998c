// Construction of the frame element and its state determination: Newton on the basic forces with
// the element flexibility, every trial solving the stations to equilibrium.
#include "brq_fiber/frame/fiber_frame_element.hpp"

#include <cfloat>
#include <cmath>
#include <utility>

#include "engine/engine_checks.hpp"

namespace brq_fiber::frame {

using E = FrameElemError;

namespace {

[[noreturn]] void bad_input(const char* message) { throw E(E::BadInput{message}); }

bool finite_positive(double v) { return std::isfinite(v) && v > 0.0; }

void check_rule(const StationRule& rule) {
  if (const auto* gl = std::get_if<GaussLobatto>(&rule)) {
    if (gl->points < 1 || gl->points > 7) bad_input("GaussLobatto points must be in 1..=7");
    return;
  }
  const Concentrated& hinge = std::get<Concentrated>(rule);
  if (!std::isfinite(hinge.xi) || hinge.xi < 0.0 || hinge.xi > 1.0) bad_input("Concentrated xi must be in [0, 1]");
  if (!finite_positive(hinge.hinge_length)) bad_input("Concentrated hinge_length must be finite and > 0");
}

void check_element_options(const engine::SectionSolveOptions& o) {
  if (o.max_iterations == 0 || o.max_backtracks == 0) bad_input("max_iterations and max_backtracks must be >= 1");
  if (!finite_positive(o.tol_rel)) bad_input("tol_rel must be finite and > 0");
  if (!finite_positive(o.eps_ref)) bad_input("eps_ref must be finite and > 0");
}

// D·k·D with D = diag(1, −1, 1): the engine tangent in the element's sign convention.
Matrix3 to_element_signs(const engine::SectionTangent& k) {
  Matrix3 m = k;
  m[0][1] = -m[0][1], m[1][0] = -m[1][0], m[1][2] = -m[1][2], m[2][1] = -m[2][1];
  return m;
}

Vector6 mat_vec(const Matrix6& m, const Vector6& x) {
  Vector6 y{};
  for (std::size_t i = 0; i < 6; ++i)
    for (std::size_t j = 0; j < 6; ++j) y[i] += m[i][j] * x[j];
  return y;
}

// One magnitude for the six basic deformations, as a rotation (the elongation per unit length): the
// element's stopping test is relative to it, so a load of any size, in any consistent units, is
// solved to the same relative precision.
double deformation_scale(const Vector6& v, double l) {
  double s = std::abs(v[0]) / l;
  for (std::size_t j = 1; j < 6; ++j) s = std::fmax(s, std::abs(v[j]));
  return s;
}

// What a deformation of magnitude `scale` is computed to: a few units of rounding, and a few of the
// smallest subnormal where it underflows.
double deformation_rounding(double scale) { return 8.0 * DBL_EPSILON * scale + 16.0 * DBL_TRUE_MIN; }

}  // namespace

struct FiberFrameElement::StationPass {
  std::vector<StationState> states;
  Matrix6 f{};  // element flexibility
  Vector6 v{};  // deformations of the section states
};

FiberFrameElement FiberFrameElement::create(const StationRule& rule, std::vector<Fiber> fibers,
                                            std::vector<ambient::AmbientLaw> laws, double l, double gj,
                                            std::optional<double> gasy, std::optional<double> gasz) {
  if (!finite_positive(l)) bad_input("l must be finite and > 0");
  if (!finite_positive(gj)) bad_input("gj must be finite and > 0");
  if (gasy && !finite_positive(*gasy)) bad_input("gasy must be finite and > 0 when given");
  if (gasz && !finite_positive(*gasz)) bad_input("gasz must be finite and > 0 when given");
  check_rule(rule);

  FiberFrameElement el;
  try {
    engine::validate_fibers(fibers, laws);
  } catch (const engine::FiberEngineError& e) {
    throw E(E::Section{e});
  }
  const engine::SectionTangent k0 = engine::k0_matrix(fibers, laws);
  const std::optional<Matrix3> f0 = linalg::inv_via_lu(to_element_signs(k0));
  if (!f0) throw E(E::Section{engine::FiberEngineError(engine::FiberEngineError::SingularK0{})});

  el.stations_ = stations_of(rule, l);
  el.fibers_ = std::move(fibers);
  el.laws_ = std::move(laws);
  el.l_ = l;
  el.f0_ = *f0;
  el.k0_ = k0;
  const engine::ResidualScales unit = engine::residual_scales(el.fibers_, el.laws_, {}, 1.0);
  el.unit_strain_forces_ = {unit.n, unit.mz, unit.my};
  el.f_base_[1][1] = l / gj;
  // Shear flexibility of the basic system: V = (M1 + M2)/l in each bending plane.
  for (const auto& [rigidity, first] : {std::pair{gasy, std::size_t{2}}, std::pair{gasz, std::size_t{4}}}) {
    if (!rigidity) continue;
    for (std::size_t i = first; i < first + 2; ++i)
      for (std::size_t j = first; j < first + 2; ++j) el.f_base_[i][j] = 1.0 / (l * *rigidity);
  }
  if (!linalg::lu_pp(el.flexibility_with(el.f0_))) throw E(E::SingularFlexibility{});
  return el;
}

std::vector<double> FiberFrameElement::station_xis() const {
  std::vector<double> xis;
  xis.reserve(stations_.size());
  for (const Station& s : stations_) xis.push_back(s.xi);
  return xis;
}

Matrix6 FiberFrameElement::flexibility_with(const Matrix3& f) const {
  Matrix6 out = f_base_;
  for (const Station& s : stations_) accumulate_station_flex(out, f, s.xi, s.w);
  return out;
}

engine::SectionSolveOptions FiberFrameElement::station_solve_options(const Vector6& q,
                                                                   const engine::SectionSolveOptions& options) const {
  // The stations solve to a precision relative to the largest section force of the element, as a
  // strain of the section's stiffness: near-zero moments at one station are resolved as finely as
  // the forces elsewhere require, and no absolute strain sets a floor under a small load.
  // (A reference the caller got wrong is left for the station solve to refuse.)
  const engine::Resultants& unit = unit_strain_forces_;
  double strain = 0.0;
  for (const Station& st : stations_) {
    const engine::Resultants t = station_target(q, st.xi);
    strain = std::fmax(strain, std::fmax(std::abs(t.n) / unit.n, std::fmax(std::abs(t.mz) / unit.mz,
                                                                          std::abs(t.my) / unit.my)));
  }
  engine::SectionSolveOptions station_options = options;
  if (std::isfinite(options.eps_ref) && options.eps_ref > 0.0)
    station_options.eps_ref = std::fmin(std::fmax(strain, DBL_MIN), DBL_MAX);
  return station_options;
}

FiberFrameElement::StationPass FiberFrameElement::evaluate_stations(const Vector6& q,
                                                                    const std::vector<StationState>* warm,
                                                                    const engine::SectionSolveOptions& options) const {
  StationPass pass;
  pass.states.reserve(stations_.size());
  pass.f = f_base_;
  pass.v = mat_vec(f_base_, q);
  const engine::SectionSolveOptions station_options = station_solve_options(q, options);
  for (std::size_t i = 0; i < stations_.size(); ++i) {
    const Station& st = stations_[i];
    std::optional<engine::StrainPlane> start;
    if (warm) start = (*warm)[i].plane;
    const engine::SectionSolution sol =
        engine::solve_resultants(fibers_, laws_, station_target(q, st.xi), start, station_options);
    const std::optional<Matrix3> f = linalg::inv_via_lu(to_element_signs(sol.k));
    accumulate_station_flex(pass.f, f ? *f : f0_, st.xi, st.w);
    accumulate_station_deformation(pass.v, sol.plane, st.xi, st.w);
    pass.states.push_back({sol.plane, sol.s, sol.k, sol.iterations});
  }
  return pass;
}

FrameEval FiberFrameElement::eval(const Vector6& v_target, const FrameEval* prior,
                                  const FrameSolveOptions& options) const {
  for (double v : v_target)
    if (!std::isfinite(v)) bad_input("basic deformations must be finite");
  const engine::SectionSolveOptions& opt = options.element;
  check_element_options(opt);

  const double v_scale = deformation_scale(v_target, l_);
  // Zero deformations start from zero forces: Newton from other forces only approaches zero by
  // rounding. Planes of another element's stations are no guess for these: start those from zero.
  if (v_scale == 0.0) prior = nullptr;
  Vector6 q = prior ? prior->q : Vector6{};
  const bool warm = prior && prior->stations.size() == stations_.size();
  StationPass at;
  try {
    at = evaluate_stations(q, warm ? &prior->stations : nullptr, options.section);
  } catch (const engine::FiberEngineError& e) {
    throw E(E::Section{e});
  }

  // The misfit of each deformation in units of its tolerance: tol_rel of the deformation scale (times
  // the length for the elongation), never below what that magnitude is computed to.
  Vector6 tolerance{};
  for (std::size_t j = 0; j < 6; ++j) {
    const double magnitude = j == 0 ? v_scale * l_ : v_scale;
    tolerance[j] = std::fmax(opt.tol_rel * magnitude, deformation_rounding(magnitude));
  }
  const auto residual = [&](const Vector6& v) {
    double r = 0.0;
    for (std::size_t j = 0; j < 6; ++j) {
      const double rj = std::abs(v[j] - v_target[j]) / tolerance[j];
      if (std::isnan(rj)) return rj;
      r = std::fmax(r, rj);
    }
    return r;
  };

  double r = residual(at.v);
  std::uint64_t count = 0;
  // Where this iteration stalls (a station target past its capacity surface, or no step that
  // lowers the misfit), stations may sit on their capacity surfaces, where their forces do not fix
  // their deformations: the iteration with the planes among the unknowns takes over from the last
  // accepted state, under the same cap.
  bool stalled = false;
  while (!stalled && !(r <= 1.0)) {  // a NaN residual is not converged
    if (count == opt.max_iterations) throw E(E::NotConverged{count});
    const std::optional<linalg::LuFactors<6>> lu = linalg::lu_pp(at.f);
    if (!lu) throw E(E::SingularFlexibility{});
    Vector6 dv{};
    for (std::size_t j = 0; j < 6; ++j) dv[j] = v_target[j] - at.v[j];
    const Vector6 dq = linalg::lu_solve(*lu, dv);
    ++count;

    bool accepted = false;
    double t = 1.0;
    for (std::uint64_t trial = 0; trial < opt.max_backtracks && !accepted && !stalled; ++trial, t *= 0.5) {
      Vector6 q_trial = q;
      for (std::size_t j = 0; j < 6; ++j) q_trial[j] += t * dq[j];
      // A station that cannot reach its target ends this iteration at once: halving the step
      // again and again near a capacity surface multiplies the section's cap by this search's.
      StationPass pass;
      try {
        pass = evaluate_stations(q_trial, &at.states, options.section);
      } catch (const engine::FiberEngineError& e) {
        if (!e.is_unreachable()) throw E(E::Section{e});
        stalled = true;
        break;
      }
      const double r_trial = residual(pass.v);
      if (r_trial < r || r_trial <= 1.0) {
        q = q_trial;
        at = std::move(pass);
        r = r_trial;
        accepted = true;
      }
    }
    stalled = !accepted;
  }
  if (stalled) {
    std::optional<FrameEval> planes = eval_with_planes(v_target, tolerance, q, std::move(at.states), options, count);
    if (!planes) throw E(E::NotConverged{count});
    return std::move(*planes);
  }

  const std::optional<Matrix6> k = linalg::inv_via_lu(at.f);
  if (!k) throw E(E::SingularFlexibility{});
  return FrameEval{std::move(at.states), q, *k, count, at.v};
}

}  // namespace brq_fiber::frame
