// The calculation-note side of the per-step seismic checks on time-history responses: the rows of
// a completed ductility or residual-displacement check, and the error texts the checks report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <span>
#include <string>
#include <vector>

#include "brq_analysis/output/report.hpp"

namespace brq_analysis::seismic_check {

// The citation of every check row: the capacity data are the user's, never a default.
std::string jra_note();

// μ = peak |response| / yield against the capacity μ_a.
struct DuctilityCheck {
  double peak_abs = 0.0;
  std::uint64_t peak_step = 0;  // 0-based
  double yield_value = 0.0;
  double mu = 0.0;
  double mu_capacity = 0.0;
  double margin = 0.0;  // 1 − μ/μ_a
  bool failed = false;  // μ > μ_a
};

// Final offset δ_R against the allowable δ_Ra.
struct ResidualCheck {
  double residual = 0.0;
  double allowable = 0.0;
  double margin = 0.0;  // 1 − |δ_R|/δ_Ra
  bool failed = false;  // |δ_R| > δ_Ra
};

class SeismicCheckError : public std::runtime_error {
 public:
  enum class Kind { EmptyHistory, NonPositiveYield, CapacityNotSupplied, NonFiniteSample, NotSettled, LengthMismatch };

  static SeismicCheckError empty_history(const std::string& quantity);
  static SeismicCheckError non_positive_yield(const std::string& quantity, double value);
  static SeismicCheckError capacity_not_supplied(const std::string& capacity, double value);
  static SeismicCheckError non_finite_sample(const std::string& quantity, std::uint64_t step);
  static SeismicCheckError not_settled(double ratio, double tol);
  static SeismicCheckError length_mismatch(std::uint64_t displacements, std::uint64_t velocities);

  Kind kind() const noexcept { return kind_; }

 private:
  SeismicCheckError(Kind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
  Kind kind_;
};

enum class Quantity { Displacement, Curvature };
// "displacement" or "curvature", as the error texts name them.
const char* quantity_name(Quantity quantity);

// The first largest |sample| and its 0-based step; 0 at step 0 for an all-zero history.
struct Peak {
  double abs = 0.0;
  std::uint64_t step = 0;
};

// μ = peak |response| / yield. Throws SeismicCheckError: the yield (finite, > 0), an empty
// history, a non-finite sample.
struct Demand {
  double mu = 0.0;
  Peak peak;
};
Demand ductility_demand(std::span<const double> history, double yield_value, Quantity quantity);

// The demand against the capacity μ_a, which is checked first (finite, > 0).
DuctilityCheck ductility_check(std::span<const double> history, double yield_value, double mu_capacity,
                               Quantity quantity);

// δ_R, the final sample: an empty history or a non-finite final sample is refused; earlier samples
// are not read.
double residual_displacement(std::span<const double> history);

// δ_R against δ_Ra, which is checked first (finite, > 0).
ResidualCheck residual_displacement_check(std::span<const double> history, double delta_ra);

// δ_R once the motion has died out: the final speed at most `tol` of the peak speed (an all-zero
// velocity history counts as settled). Refuses an empty or mismatched pair, a bad tol (finite,
// >= 0), a non-finite velocity and a non-finite final displacement.
double residual_displacement_settled(std::span<const double> displacements, std::span<const double> velocities,
                                     double tol);

// Demand row "mu (ductility demand)" (entity "{entity}, peak |delta| = {peak} @ step {step}"),
// then the capacity row "mu_a (capacity)" with the note, the verdict and the margin.
std::vector<output::ReportRow> ductility_check_rows(const DuctilityCheck& check, const std::string& entity);

// Demand row "delta_R (residual displacement)", then "delta_Ra (allowable)" with the note, the
// verdict and the margin.
std::vector<output::ReportRow> residual_check_rows(const ResidualCheck& check, const std::string& entity,
                                                   const std::string& unit);

}  // namespace brq_analysis::seismic_check
