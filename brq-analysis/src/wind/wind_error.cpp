// Texts of the wind errors.
#include "brq_analysis/wind/wind_error.hpp"

#include <stdexcept>

#include "brq_model/number_text.hpp"

namespace brq_analysis::wind {

using brq_model::fmt;
using K = WindErrorKind;

namespace {

const char* detail_pattern(WindErrorKind kind) {
  switch (kind) {
    case K::TurbulenceModel: return "wind: turbulence-intensity model invalid - {}";
    case K::AeroSectionInvalid: return "wind: aerodynamic section invalid - {}";
    case K::LengthScale: return "wind: turbulence integral length scale invalid - {}";
    case K::FrequencyGridInvalid: return "wind: spectral frequency grid invalid - {}";
    case K::Coherence: return "wind: Davenport coherence coefficient invalid - {}";
    case K::WindPointInvalid: return "wind: spectral wind point inconsistent - {}";
    case K::MatrixDimensions: return "wind: spectral matrix dimensions mismatched - {}";
    case K::ModalBasis: return "wind: modal basis does not match the model - {}";
    case K::BuffetingParameter: return "wind: spectral-buffeting parameter invalid - {}";
    case K::ModelValidation: return "wind: model could not be validated for spectral buffeting - {}";
    case K::MeanStaticSolve: return "wind: mean-wind static solve (for r_mean) failed - {}";
    case K::TemporalGrid: return "wind: temporal-synthesis grid invalid - {}";
    case K::TemporalIntegration: return "wind: temporal-wind Newmark integration failed - {}";
    case K::ScanlanTable: return "wind: Scanlan flutter-derivative table invalid - {}";
    case K::FlutterSweepInvalid: return "wind: flutter wind-speed sweep invalid - {}";
    default: throw std::logic_error("wind error variant without a detail text");
  }
}

}  // namespace

WindError WindError::detail(WindErrorKind kind, const std::string& detail) {
  return WindError(kind, fmt(detail_pattern(kind), detail));
}

WindError WindError::profile_parameter(const std::string& name, double value) {
  return WindError(K::ProfileParameter,
                   fmt("wind: profile parameter '{}' is non-physical (got {}); it must be finite and positive", name, value));
}

WindError WindError::air_density(double rho) {
  return WindError(K::AirDensity,
                   fmt("wind: air density rho must be finite and > 0 (got {}); q = 1/2 rho v^2 is otherwise meaningless", rho));
}

WindError WindError::degenerate_direction(double norm) {
  return WindError(K::DegenerateDirection,
                   fmt("wind: mean-wind direction vector is degenerate (norm {}); supply a non-zero direction", norm));
}

WindError WindError::missing_aero_section(std::int64_t bar) {
  return WindError(K::MissingAeroSection,
                   fmt("wind: bar {} has no aerodynamic section and no default was provided - its wind force is "
                       "undefined (assign an AeroSection or set default_aero)",
                       bar));
}

WindError WindError::height_out_of_profile(std::int64_t node, double z, double lower_bound) {
  return WindError(K::HeightOutOfProfile,
                   fmt("wind: node {} height z = {} is out of the profile's valid range (must exceed {}); the "
                       "mean-velocity profile cannot be evaluated there",
                       node, z, lower_bound));
}

WindError WindError::missing_node(std::int64_t bar, std::int64_t node) {
  return WindError(K::MissingNode, fmt("wind: bar {} references missing node {}", bar, node));
}

WindError WindError::zero_length_bar(std::int64_t bar) {
  return WindError(K::ZeroLengthBar, fmt("wind: bar {} has zero length - no wind incidence can be formed", bar));
}

WindError WindError::needs_six_dof(std::uint64_t dofs_per_node) {
  return WindError(K::NeedsSixDof,
                   fmt("wind: spectral buffeting needs a 6-DOF (SPATIALE) model so the aerodynamic moment maps onto "
                       "rotational DOFs (got {} DOFs/node)",
                       dofs_per_node));
}

WindError WindError::no_aero_bars() {
  return WindError(K::NoAeroBars,
                   "wind: no bar carries an aerodynamic section - there is no buffeting excitation to project onto "
                   "the modes (assign an AeroSection or set default_aero)");
}

WindError WindError::aero_damping_non_positive(std::uint64_t mode, double ratio) {
  return WindError(K::AeroDampingNonPositive,
                   fmt("wind: quasi-steady aerodynamic damping drove mode {}'s total damping ratio to {} "
                       "(non-positive/non-finite) - the boundary of the derivative-only quasi-steady self-excited "
                       "damping (the full Den Hartog galloping criterion (C_L'+C_D) arrives with W-D part b); the "
                       "buffeting response is unbounded there",
                       mode, ratio));
}

WindError WindError::no_flutter_crossing(double u_min, double u_max) {
  return WindError(K::NoFlutterCrossing,
                   fmt("wind: no flutter (no modal-damping zero-crossing) in the swept range [{}, {}] m/s - the "
                       "structure is stable across the whole sweep; widen the sweep / raise u_max to bracket a "
                       "crossing if a flutter speed is expected",
                       u_min, u_max));
}

WindError WindError::unstable_at_lower_bound(double u_min) {
  return WindError(K::UnstableAtLowerBound,
                   fmt("wind: the structure is already aeroelastically unstable at the sweep lower bound u_min = {} "
                       "m/s - no stable->unstable crossing can be bracketed from below; lower u_min so the sweep "
                       "starts in the stable regime",
                       u_min));
}

WindError WindError::flutter_roots_not_converged(double u) {
  return WindError(K::FlutterRootsNotConverged,
                   fmt("wind: flutter characteristic roots could not be computed at U = {} m/s (an aerodynamic matrix "
                       "is not finite, or the eigenvalue iteration failed)",
                       u));
}

std::string position_text(const std::array<double, 3>& pos) {
  std::string text("[");
  for (std::size_t i = 0; i < pos.size(); ++i) {
    if (i > 0) text += ", ";
    text += brq_model::num_short(pos[i]);
  }
  text += ']';
  return text;
}

}  // namespace brq_analysis::wind
