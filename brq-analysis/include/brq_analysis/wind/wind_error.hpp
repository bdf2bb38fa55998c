// The error of every operation of the wind chain; its text begins "wind: ".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace brq_analysis::wind {

// The variants in their fixed order (the value is the variant index).
enum class WindErrorKind : std::uint8_t {
  ProfileParameter, AirDensity, DegenerateDirection, TurbulenceModel, AeroSectionInvalid,
  MissingAeroSection, HeightOutOfProfile, MissingNode, ZeroLengthBar, LengthScale,
  FrequencyGridInvalid, Coherence, WindPointInvalid, MatrixDimensions, NeedsSixDof, ModalBasis,
  NoAeroBars, BuffetingParameter, ModelValidation, MeanStaticSolve, TemporalGrid,
  TemporalIntegration, AeroDampingNonPositive, ScanlanTable, FlutterSweepInvalid,
  NoFlutterCrossing, UnstableAtLowerBound, FlutterRootsNotConverged,
};

class WindError : public std::runtime_error {
 public:
  // A text relayed whole, without a variant.
  explicit WindError(const std::string& text) : std::runtime_error(text) {}

  // The variants whose payload is a detail text composed by the failing operation
  // (TurbulenceModel, AeroSectionInvalid, LengthScale, ...); any other kind is a fault.
  static WindError detail(WindErrorKind kind, const std::string& detail);

  static WindError profile_parameter(const std::string& name, double value);
  static WindError air_density(double rho);
  static WindError degenerate_direction(double norm);
  static WindError missing_aero_section(std::int64_t bar);
  static WindError height_out_of_profile(std::int64_t node, double z, double lower_bound);
  static WindError missing_node(std::int64_t bar, std::int64_t node);
  static WindError zero_length_bar(std::int64_t bar);
  static WindError needs_six_dof(std::uint64_t dofs_per_node);
  static WindError no_aero_bars();
  static WindError aero_damping_non_positive(std::uint64_t mode, double ratio);
  static WindError no_flutter_crossing(double u_min, double u_max);
  static WindError unstable_at_lower_bound(double u_min);
  static WindError flutter_roots_not_converged(double u);

  std::optional<WindErrorKind> kind() const noexcept { return kind_; }

 private:
  WindError(WindErrorKind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
  std::optional<WindErrorKind> kind_;
};

// "[x, y, z]" with each number in the short debugging form: "[0.0, NaN, 1e20]".
std::string position_text(const std::array<double, 3>& pos);

}  // namespace brq_analysis::wind
