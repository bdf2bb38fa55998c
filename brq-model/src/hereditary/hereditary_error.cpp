// Texts of the hereditary errors.
#include "brq_model/hereditary/hereditary_error.hpp"

#include "brq_model/hereditary/date_grids.hpp"
#include "brq_model/number_text.hpp"

namespace brq_model::hereditary {

// Each factory pairs a Kind with a message built by fmt; end is printed before start so the text
// reads as the broken inequality.
HereditaryError HereditaryError::backward_span(double start, double end) {
  return {Kind::BackwardSpan, fmt("date generator span goes backward: end {} < start {} (days)", end, start)};
}

HereditaryError HereditaryError::non_positive(const std::string& name, double value) {
  return {Kind::NonPositive, fmt("{} must be strictly positive, got {}", name, value)};
}

HereditaryError HereditaryError::bad_grid(const std::string& name) {
  return {Kind::BadGrid, fmt("{} grid must be non-empty and strictly ascending", name)};
}

// Raised when a creep value is not finite, when a pivot is exactly zero in the dense solve, when
// there are no columns, or when every column has been dropped.
HereditaryError HereditaryError::fit_degenerate() {
  return {Kind::FitDegenerate,
          "Kelvin-chain fit degenerated: no non-negative Dirichlet series fits the compliance on the "
          "given retardation times"};
}

HereditaryError HereditaryError::non_finite(const std::string& name, double value) {
  return {Kind::NonFinite, fmt("{} must be finite, got {}", name, value)};
}

// count arrives as a double because construction_dates computes it with ceil and tests it against
// the cap before converting it.
HereditaryError HereditaryError::too_many_dates(double span, double count) {
  return {Kind::TooManyDates,
          fmt("construction date span of {} days needs {} dates, more than the generator cap of {}",
              span, count, kMaxGeneratedDates)};
}

}  // namespace brq_model::hereditary
