// Acceleration response spectra Sa(T): a user table, the EN 1998-1 elastic and design spectra
// and the PS-92 normalized spectrum. Sa is in the unit of ag (or of the table's values).
#pragma once

#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace brq_analysis::dynamics {

struct Spectrum {
  // (period, acceleration) pairs in the caller's order, interpolated linearly.
  struct Table {
    std::vector<std::pair<double, double>> points;
  };
  struct Ec8Elastic {
    double ag = 0.0, s = 0.0, tb = 0.0, tc = 0.0, td = 0.0, eta = 1.0;
  };
  struct Ec8Design {
    double ag = 0.0, s = 0.0, tb = 0.0, tc = 0.0, td = 0.0, q = 1.0, beta = 0.0;
  };
  // ra and rm are the normalized amplitudes at T = 0 and on the plateau.
  struct Ps92 {
    bool design = false;
    double ag = 0.0, tb = 0.0, tc = 0.0, td = 0.0, ra = 0.0, rm = 0.0, q = 1.0;
  };
  using Kind = std::variant<Table, Ec8Elastic, Ec8Design, Ps92>;  // tags 0..3

  Kind kind;

  // Spectral acceleration at period t; never fails. The code spectra read a negative or NaN t
  // as 0; a table uses t unchanged.
  double sa(double t) const;
};

// The refusal of a malformed table; its text is the whole message.
class SpectrumError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// A table spectrum whose interpolation can be trusted: every period finite and none below the
// one before (equal periods make a step). Any acceleration and the empty table pass. Throws
// SpectrumError naming the first offending point (0-based).
Spectrum table_spectrum(std::vector<std::pair<double, double>> points);

// Sa at a period given from outside (the Python `sa`): a period that is not finite would read an
// end ordinate of a table, and a spectrum built from non-finite parameters gives a non-finite
// ordinate; both throw SpectrumError.
double checked_sa(const Spectrum& spectrum, double t);

struct Ps92Site {
  double tb = 0.0, tc = 0.0, td = 0.0, ra = 0.0, rm = 0.0;
};

// Corner periods and amplitudes of the site classes "S0" to "S3" (trimmed, ASCII upper-cased);
// absent for any other text.
std::optional<Ps92Site> ps92_site_params(std::string_view site);

}  // namespace brq_analysis::dynamics
