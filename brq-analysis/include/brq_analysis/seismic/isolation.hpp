// Seismic isolation bearings as stand-alone devices: the bilinear lead-rubber bearing with an exact
// hysteresis evaluator, and the high-damping rubber bearing read from a strain table. Units N, m, Pa.
#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace brq_analysis::seismic_isolation {

class IsolationError : public std::runtime_error {
 public:
  enum class Kind { RequiredParameter, StrainOutOfRange, FullNlCoupling };

  // "seismic-isolation device: required parameter {}" with the parameter and its rule.
  static IsolationError required_parameter(const std::string& rule);
  static IsolationError strain_out_of_range(double gamma, double gamma_min, double gamma_max);
  static IsolationError full_nl_coupling(const std::string& device);

  Kind kind() const noexcept { return kind_; }

 private:
  IsolationError(Kind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
  Kind kind_;
};

struct LrbHistory {
  std::vector<double> forces;      // device force per displacement
  std::vector<double> hysteretic;  // hysteretic component q per displacement
  double loop_area = 0.0;          // ∮F dd by the trapezoidal rule
};

// An elastic–perfectly-plastic component (stiffness k1 − k2, strength Qd) beside a linear spring k2.
struct BilinearLrb {
  double k1 = 0.0;  // elastic stiffness, N/m
  double k2 = 0.0;  // post-yield stiffness, N/m
  double qd = 0.0;  // characteristic strength, N

  // Checks k2 (finite, ≥ 0), k1 (finite, > k2), Qd (finite, > 0) in that order.
  static BilinearLrb make(double k1, double k2, double qd);
  // From the yield point: checks dy then Fy (finite, > 0), then k1 = Fy/dy, Qd = Fy − k2·dy with make's checks.
  static BilinearLrb from_yield(double k2, double fy, double dy);

  // Exact rate-independent loop over the displacement history, from hysteretic force q0 (0 when
  // absent) clamped to [−Qd, Qd].
  LrbHistory history(std::span<const double> displacements, std::optional<double> q0 = std::nullopt) const;
};

struct StrainRow {
  double gamma = 0.0;  // shear strain
  double g = 0.0;      // shear modulus G(γ), Pa
  double xi = 0.0;     // damping ratio ξ(γ)
};

class Hdr {
 public:
  // Checks A, Tr, a non-empty table, then row by row γ (finite, ≥ 0, strictly ascending), G
  // (finite, > 0) and ξ (finite, in [0, 1)).
  static Hdr make(std::vector<StrainRow> table, double area, double tr);

  // G(γ)·A/Tr and ξ(γ) at the design displacement d (γ = d/Tr), interpolated linearly inside the
  // table; a strain outside [γ_first, γ_last] is refused, never extrapolated.
  double k_eff(double d) const;
  double xi_eff(double d) const;
  // G(γ) and ξ(γ) by the same rule at a strain; StrainOutOfRange outside the table (NaN too).
  double g_at(double gamma) const;
  double xi_at(double gamma) const;

  const std::vector<StrainRow>& table() const { return table_; }
  double area() const { return area_; }
  double tr() const { return tr_; }

 private:
  Hdr(std::vector<StrainRow> table, double area, double tr) : table_(std::move(table)), area_(area), tr_(tr) {}
  double at_strain(double gamma, double StrainRow::*field) const;

  std::vector<StrainRow> table_;
  double area_;
  double tr_;
};

}  // namespace brq_analysis::seismic_isolation
