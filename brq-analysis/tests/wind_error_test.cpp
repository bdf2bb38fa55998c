// The wind errors: every variant's text and index, and the check order of each record's validation.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "brq_analysis/wind/spectra.hpp"
#include "brq_analysis/wind/synthesis.hpp"
#include "brq_analysis/wind/wind_error.hpp"
#include "wind_message.hpp"

namespace {

using namespace brq_analysis::wind;
using wind_testing::message_of;
using K = WindErrorKind;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(WindErrorTest, EveryVariantInOrderWithItsWholeText) {
  const std::string d = "DETAIL";
  const std::vector<std::pair<WindError, std::string>> cases = {
      {WindError::profile_parameter("z0", -0.5),
       "wind: profile parameter 'z0' is non-physical (got -0.5); it must be finite and positive"},
      {WindError::air_density(0.0),
       "wind: air density rho must be finite and > 0 (got 0); q = 1/2 rho v^2 is otherwise meaningless"},
      {WindError::degenerate_direction(1e-13),
       "wind: mean-wind direction vector is degenerate (norm 0.0000000000001); supply a non-zero direction"},
      {WindError::detail(K::TurbulenceModel, d), "wind: turbulence-intensity model invalid - DETAIL"},
      {WindError::detail(K::AeroSectionInvalid, d), "wind: aerodynamic section invalid - DETAIL"},
      {WindError::missing_aero_section(7),
       "wind: bar 7 has no aerodynamic section and no default was provided - its wind force is undefined (assign "
       "an AeroSection or set default_aero)"},
      {WindError::height_out_of_profile(3, 0.02, 0.05),
       "wind: node 3 height z = 0.02 is out of the profile's valid range (must exceed 0.05); the mean-velocity "
       "profile cannot be evaluated there"},
      {WindError::missing_node(4, 99), "wind: bar 4 references missing node 99"},
      {WindError::zero_length_bar(5), "wind: bar 5 has zero length - no wind incidence can be formed"},
      {WindError::detail(K::LengthScale, d), "wind: turbulence integral length scale invalid - DETAIL"},
      {WindError::detail(K::FrequencyGridInvalid, d), "wind: spectral frequency grid invalid - DETAIL"},
      {WindError::detail(K::Coherence, d), "wind: Davenport coherence coefficient invalid - DETAIL"},
      {WindError::detail(K::WindPointInvalid, d), "wind: spectral wind point inconsistent - DETAIL"},
      {WindError::detail(K::MatrixDimensions, d), "wind: spectral matrix dimensions mismatched - DETAIL"},
      {WindError::needs_six_dof(3),
       "wind: spectral buffeting needs a 6-DOF (SPATIALE) model so the aerodynamic moment maps onto rotational DOFs "
       "(got 3 DOFs/node)"},
      {WindError::detail(K::ModalBasis, d), "wind: modal basis does not match the model - DETAIL"},
      {WindError::no_aero_bars(),
       "wind: no bar carries an aerodynamic section - there is no buffeting excitation to project onto the modes "
       "(assign an AeroSection or set default_aero)"},
      {WindError::detail(K::BuffetingParameter, d), "wind: spectral-buffeting parameter invalid - DETAIL"},
      {WindError::detail(K::ModelValidation, d), "wind: model could not be validated for spectral buffeting - DETAIL"},
      {WindError::detail(K::MeanStaticSolve, d), "wind: mean-wind static solve (for r_mean) failed - DETAIL"},
      {WindError::detail(K::TemporalGrid, d), "wind: temporal-synthesis grid invalid - DETAIL"},
      {WindError::detail(K::TemporalIntegration, d), "wind: temporal-wind Newmark integration failed - DETAIL"},
      {WindError::aero_damping_non_positive(2, -0.01),
       "wind: quasi-steady aerodynamic damping drove mode 2's total damping ratio to -0.01 (non-positive/non-finite) "
       "- the boundary of the derivative-only quasi-steady self-excited damping (the full Den Hartog galloping "
       "criterion (C_L'+C_D) arrives with W-D part b); the buffeting response is unbounded there"},
      {WindError::detail(K::ScanlanTable, d), "wind: Scanlan flutter-derivative table invalid - DETAIL"},
      {WindError::detail(K::FlutterSweepInvalid, d), "wind: flutter wind-speed sweep invalid - DETAIL"},
      {WindError::no_flutter_crossing(5, 80.5),
       "wind: no flutter (no modal-damping zero-crossing) in the swept range [5, 80.5] m/s - the structure is stable "
       "across the whole sweep; widen the sweep / raise u_max to bracket a crossing if a flutter speed is expected"},
      {WindError::unstable_at_lower_bound(5),
       "wind: the structure is already aeroelastically unstable at the sweep lower bound u_min = 5 m/s - no "
       "stable->unstable crossing can be bracketed from below; lower u_min so the sweep starts in the stable regime"},
      {WindError::flutter_roots_not_converged(41.5),
       "wind: flutter characteristic roots could not be computed at U = 41.5 m/s (an aerodynamic matrix is not "
       "finite, or the eigenvalue iteration failed)"},
  };
  ASSERT_EQ(cases.size(), 28u);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cases[i].first.what(), cases[i].second);
    ASSERT_TRUE(cases[i].first.kind().has_value());
    EXPECT_EQ(static_cast<std::size_t>(*cases[i].first.kind()), i);
  }
  EXPECT_THROW(WindError::detail(K::NoAeroBars, d), std::logic_error);
  EXPECT_FALSE(WindError("relayed").kind().has_value());
}

WindField valid_field() {
  WindField f;
  f.profile.law = WindProfile::Log{2.0, 0.05, 0.4};
  f.direction = {0.0, 1.0, 0.0};
  f.rho = 1.25;
  return f;
}

const AeroSection kSection{{{0.0, 1.0, 0.2, 0.05, 0.0, 3.0, 0.1}}, 2.0};

WindPoint valid_point() { return WindPoint{{0.0, 0.0, 10.0}, 20.0, 2.0, 1.0, 100.0, 10.0}; }

struct ValidationCase {
  const char* name;
  std::function<void()> call;
  std::string text;
};

TEST(WindErrorTest, ValidationChecksInTheirOrder) {
  const auto profile = [](WindProfile::Log law) { return [law] { WindProfile::validate({law}); }; };
  const auto power = [](WindProfile::Power law) { return [law] { WindProfile::validate({law}); }; };
  const auto en = [](WindProfile::En1991 law) { return [law] { WindProfile::validate({law}); }; };
  const auto en_turb = [](Turbulence::En1991 law) { return [law] { Turbulence::validate({law}); }; };
  const auto field = [](auto edit) {
    return [edit] {
      WindField f = valid_field();
      edit(f);
      WindField::validate(f);
    };
  };
  const auto point = [](auto edit) {
    return [edit] {
      WindPoint p = valid_point();
      edit(p);
      WindPoint::validate(p);
    };
  };
  const auto section = [](AeroSection s) { return [s] { AeroSection::validate(s); }; };
  const auto scanlan = [](std::vector<std::array<double, 9>> rows) {
    return [rows] { AeroDerivatives::validate({AeroDerivatives::Tabulated{rows}}); };
  };
  const auto grid = [](FrequencyGrid g) { return [g] { FrequencyGrid::validate(g); }; };
  const auto turb_field = [](auto edit) {
    return [edit] {
      TurbulenceField f{{Turbulence::Constant{0.1}}, {Turbulence::Constant{0.05}}, {}, TurbulenceSpectrum::Kaimal,
                        {10.0, 10.0}, {0.01, 1.0, 3}};
      f.length_scales = {{{100.0, 30.0, 10.0}, {50.0, 20.0, 5.0}, {10.0, 5.0, 2.0}}};
      edit(f);
      TurbulenceField::validate(f);
    };
  };
  const auto stochastic = [](auto edit) {
    return [edit] {
      StochasticWindField f{{valid_point()}, TurbulenceSpectrum::Kaimal, 10.0, 10.0, 1.0, 10};
      edit(f);
      StochasticWindField::validate(f);
    };
  };
  const auto station = [](auto edit) {
    return [edit] {
      BuffetingStation s{valid_point(), {1.0, 0.0, 0.0, 0.0, 0.0, 0.0}, 2.0, 1.25};
      edit(s);
      BuffetingStation::validate(s);
    };
  };
  const std::string prof = "wind: profile parameter '";
  const std::vector<ValidationCase> cases = {
      {"log u_star first", profile({kNaN, -1.0, 0.0}), prof + "u_star' is non-physical (got NaN); it must be finite and positive"},
      {"log z0", profile({2.0, 0.0, 0.0}), prof + "z0' is non-physical (got 0); it must be finite and positive"},
      {"log kappa", profile({2.0, 0.05, kInf}), prof + "kappa' is non-physical (got inf); it must be finite and positive"},
      {"power z_ref", power({20.0, -1.0, 0.0}), prof + "z_ref' is non-physical (got -1); it must be finite and positive"},
      {"power alpha only finite", power({20.0, 10.0, kNaN}), prof + "alpha' is non-physical (got NaN); it must be finite and positive"},
      {"power alpha zero", power({20.0, 10.0, 0.0}), "no error"},
      {"power alpha negative", power({20.0, 10.0, -0.2}), "no error"},
      {"en z0_ii", en({26.0, 0.05, 0.0, 1.0, 2.0}), prof + "z0_ii' is non-physical (got 0); it must be finite and positive"},
      {"en z_min last", en({26.0, 2.0, 0.05, 1.0, 2.0}), prof + "z_min (must exceed z0)' is non-physical (got 2); it must be finite and positive"},
      {"constant intensity", [] { Turbulence::validate({Turbulence::Constant{-0.1}}); },
       "wind: turbulence-intensity model invalid - constant intensity must be finite and >= 0 (got -0.1)"},
      {"en k_I", en_turb({-1.0, 0.0, 0.0, 0.0}), "wind: turbulence-intensity model invalid - k_I must be finite and >= 0 (got -1)"},
      {"en c_o", en_turb({1.0, 0.0, 0.0, 0.0}), "wind: turbulence-intensity model invalid - c_o must be finite and > 0 (got 0)"},
      {"en z0", en_turb({1.0, 1.0, kNaN, 0.0}), "wind: turbulence-intensity model invalid - z0 must be finite and > 0 (got NaN)"},
      {"en z_min", en_turb({1.0, 1.0, 0.3, 0.3}), "wind: turbulence-intensity model invalid - z_min must be finite and exceed z0 (got 0.3)"},
      {"field profile before rho", field([](WindField& f) { f.profile.law = WindProfile::Log{0.0, 1.0, 1.0}; f.rho = 0.0; }),
       prof + "u_star' is non-physical (got 0); it must be finite and positive"},
      {"field rho before direction", field([](WindField& f) { f.rho = -1.0; f.direction = {0, 0, 0}; }),
       "wind: air density rho must be finite and > 0 (got -1); q = 1/2 rho v^2 is otherwise meaningless"},
      {"field tiny direction", field([](WindField& f) { f.direction = {0, 0, 1e-13}; }),
       "wind: mean-wind direction vector is degenerate (norm 0.0000000000001); supply a non-zero direction"},
      {"field direction before turbulence", field([](WindField& f) { f.direction = {kNaN, 0, 0}; f.turbulence = Turbulence{Turbulence::Constant{-1.0}}; }),
       "wind: mean-wind direction vector is degenerate (norm NaN); supply a non-zero direction"},
      {"field turbulence before default section", field([](WindField& f) { f.turbulence = Turbulence{Turbulence::Constant{-1.0}}; f.default_aero = AeroSection{}; }),
       "wind: turbulence-intensity model invalid - constant intensity must be finite and >= 0 (got -1)"},
      {"field default section before bar sections", field([](WindField& f) { f.default_aero = AeroSection{{}, 1.0}; f.bar_aero[1] = AeroSection{}; }),
       "wind: aerodynamic section invalid - coefficient table is empty"},
      {"field bar sections by ascending id", field([](WindField& f) { f.bar_aero[20] = AeroSection{}; f.bar_aero[12] = AeroSection{{}, 1.0}; f.bar_aero[3] = kSection; }),
       "wind: aerodynamic section invalid - bar 12: coefficient table is empty"},
      {"section b_ref first", section({{}, kNaN}), "wind: aerodynamic section invalid - b_ref must be finite and > 0 (got NaN)"},
      {"section NaN row before order", section({{{0.0, 1, 0, 0, 0, 0, 0}, {-1.0, 1, 0, 0, 0, kNaN, 0}}, 1.0}),
       "wind: aerodynamic section invalid - row 1 has a non-finite value"},
      {"section equal incidences", section({{{0.1, 1, 0, 0, 0, 0, 0}, {0.1, 1, 0, 0, 0, 0, 0}}, 1.0}),
       "wind: aerodynamic section invalid - incidence column must be strictly ascending (row 1 alpha 0.1 <= previous 0.1)"},
      {"scanlan empty", scanlan({}), "wind: Scanlan flutter-derivative table invalid - flutter-derivative table is empty"},
      {"scanlan non-finite", scanlan({{1, 0, 0, 0, 0, 0, 0, 0, kInf}}), "wind: Scanlan flutter-derivative table invalid - row 0 has a non-finite value"},
      {"scanlan K", scanlan({{1, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0}}),
       "wind: Scanlan flutter-derivative table invalid - row 1 reduced frequency K = 0 must be > 0"},
      {"scanlan ascending", scanlan({{2, 0, 0, 0, 0, 0, 0, 0, 0}, {1.5, 0, 0, 0, 0, 0, 0, 0, 0}}),
       "wind: Scanlan flutter-derivative table invalid - reduced-frequency column must be strictly ascending (row 1 K = 1.5 <= previous 2)"},
      {"coherence c_y", [] { CoherenceCoeffs::validate({-1.0, kNaN}); }, "wind: Davenport coherence coefficient invalid - C_y must be finite and >= 0 (got -1)"},
      {"coherence c_z", [] { CoherenceCoeffs::validate({0.0, kNaN}); }, "wind: Davenport coherence coefficient invalid - C_z must be finite and >= 0 (got NaN)"},
      {"coherence zeros", [] { CoherenceCoeffs::validate({0.0, 0.0}); }, "no error"},
      {"point position", point([](WindPoint& p) { p.pos = {1.5, kNaN, -2.0}; p.u = 0.0; }),
       "wind: spectral wind point inconsistent - position must be finite (got [1.5, NaN, -2.0])"},
      {"point u", point([](WindPoint& p) { p.u = 0.0; p.sigma_u = -1.0; }),
       "wind: spectral wind point inconsistent - mean velocity u must be finite and > 0 (got 0)"},
      {"point sigma_w", point([](WindPoint& p) { p.sigma_w = -1.0; p.l_u_x = 0.0; }),
       "wind: spectral wind point inconsistent - sigma_w must be finite and >= 0 (got -1)"},
      {"point l_w_x", point([](WindPoint& p) { p.l_w_x = kInf; }),
       "wind: turbulence integral length scale invalid - l_w_x must be finite and > 0 (got inf)"},
      {"grid n_min", grid({0.0, 1.0, 0}), "wind: spectral frequency grid invalid - n_min must be finite and > 0 (got 0)"},
      {"grid n_max", grid({1.0, 1.0, 0}), "wind: spectral frequency grid invalid - n_max must be finite and > n_min (got 1)"},
      {"grid n_points", grid({1.0, 2.0, 0}), "wind: spectral frequency grid invalid - n_points must be >= 1"},
      {"turbulence field i_w", turb_field([](TurbulenceField& f) { f.i_w = {Turbulence::Constant{kNaN}}; f.length_scales[0][0] = kNaN; }),
       "wind: turbulence-intensity model invalid - constant intensity must be finite and >= 0 (got NaN)"},
      {"turbulence field any scale finite", turb_field([](TurbulenceField& f) { f.length_scales[0][0] = -1.0; f.length_scales[1][2] = kInf; }),
       "wind: turbulence integral length scale invalid - length scale entry must be finite (got inf)"},
      {"turbulence field L_u^x", turb_field([](TurbulenceField& f) { f.length_scales[0][0] = 0.0; f.length_scales[2][0] = 0.0; }),
       "wind: turbulence integral length scale invalid - L_u^x = length_scales[0][0] must be > 0 (got 0)"},
      {"turbulence field L_w^x", turb_field([](TurbulenceField& f) { f.length_scales[2][0] = -3.0; }),
       "wind: turbulence integral length scale invalid - L_w^x = length_scales[2][0] must be > 0 (got -3)"},
      {"turbulence field coherence before grid", turb_field([](TurbulenceField& f) { f.coherence.c_z = -1.0; f.grid.n_points = 0; }),
       "wind: Davenport coherence coefficient invalid - C_z must be finite and >= 0 (got -1)"},
      {"turbulence field grid", turb_field([](TurbulenceField& f) { f.grid.n_points = 0; }),
       "wind: spectral frequency grid invalid - n_points must be >= 1"},
      {"stochastic no points", stochastic([](StochasticWindField& f) { f.points.clear(); f.c_y = -1.0; }),
       "wind: temporal-synthesis grid invalid - at least one wind station (point) is required"},
      {"stochastic point before coherence", stochastic([](StochasticWindField& f) { f.points[0].sigma_u = kNaN; f.c_y = -1.0; }),
       "wind: spectral wind point inconsistent - sigma_u must be finite and >= 0 (got NaN)"},
      {"stochastic coherence before n_up", stochastic([](StochasticWindField& f) { f.c_y = -1.0; f.n_up = 0.0; }),
       "wind: Davenport coherence coefficient invalid - C_y must be finite and >= 0 (got -1)"},
      {"stochastic n_up", stochastic([](StochasticWindField& f) { f.n_up = kInf; f.n_freq = 0; }),
       "wind: temporal-synthesis grid invalid - cutoff n_up must be finite and > 0 (got inf)"},
      {"stochastic n_freq", stochastic([](StochasticWindField& f) { f.n_freq = 0; }),
       "wind: temporal-synthesis grid invalid - n_freq (number of frequency intervals) must be >= 1"},
      {"station point first", station([](BuffetingStation& s) { s.point.u = -1.0; s.b_ref = 0.0; }),
       "wind: spectral wind point inconsistent - mean velocity u must be finite and > 0 (got -1)"},
      {"station b_ref", station([](BuffetingStation& s) { s.b_ref = 0.0; s.rho = 0.0; }),
       "wind: aerodynamic section invalid - b_ref must be finite and > 0 (got 0)"},
      {"station rho", station([](BuffetingStation& s) { s.rho = 0.0; s.coeffs[5] = kNaN; }),
       "wind: air density rho must be finite and > 0 (got 0); q = 1/2 rho v^2 is otherwise meaningless"},
      {"station coefficients", station([](BuffetingStation& s) { s.coeffs[5] = kNaN; }),
       "wind: aerodynamic section invalid - aerodynamic coefficients must be finite"},
  };
  for (const ValidationCase& c : cases) EXPECT_EQ(message_of(c.call), c.text) << c.name;
}

}  // namespace
