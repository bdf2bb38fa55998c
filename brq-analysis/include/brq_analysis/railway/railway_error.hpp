// The error of the railway load models; its text is the whole message.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace brq_analysis::railway {

// The variants in their fixed order (the value is the variant index).
enum class RailwayErrorKind : std::uint8_t { ClassificationFactor, Length, HslmBSpan, ModelFreeSweep };

class RailwayError : public std::runtime_error {
 public:
  static RailwayError classification_factor(double alpha);
  static RailwayError length(double value);
  static RailwayError hslm_b_span(double span);
  // Refusal of a sweep that has no structure to integrate; `function` names the caller.
  static RailwayError model_free_sweep(const std::string& function);

  RailwayErrorKind kind() const noexcept { return kind_; }

 private:
  RailwayError(RailwayErrorKind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
  RailwayErrorKind kind_;
};

}  // namespace brq_analysis::railway
