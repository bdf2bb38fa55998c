// Errors of the Kelvin-chain fit and the hereditary date generators.
#pragma once

#include <stdexcept>
#include <string>

namespace brq_model::hereditary {

class HereditaryError : public std::runtime_error {
 public:
  enum class Kind {
    BackwardSpan,   // "date generator span goes backward: end {} < start {} (days)"
    NonPositive,    // "{} must be strictly positive, got {}"
    BadGrid,        // "{} grid must be non-empty and strictly ascending"
    FitDegenerate,  // no non-negative Dirichlet series fits
    NonFinite,      // "{} must be finite, got {}"
    TooManyDates,   // a span that would need more dates than the generator cap
  };

  static HereditaryError backward_span(double start, double end);
  static HereditaryError non_positive(const std::string& name, double value);
  static HereditaryError bad_grid(const std::string& name);
  static HereditaryError fit_degenerate();
  static HereditaryError non_finite(const std::string& name, double value);
  static HereditaryError too_many_dates(double span, double count);

  Kind kind() const { return kind_; }

 private:
  HereditaryError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  Kind kind_;
};

}  // namespace brq_model::hereditary
