// The catenary kernel's error: one kind per refusal, the text being the whole message.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace brq_cable {

// Derives from std::runtime_error, so a handler for std::runtime_error or std::exception also
// catches it, and what() returns the whole message text.
class CableError : public std::runtime_error {
 public:
  // Each kind has an explicit value stored in one byte, so the numbers stay fixed even if the list
  // is reordered.
  enum class Kind : std::uint8_t {
    NonFinite = 0,
    BadEa = 1,
    BadL0 = 2,
    BadWeight = 3,
    VerticalChord = 4,
    Overstretched = 5,
    WeightlessSlack = 6,
    NoConvergence = 7,
    BracketFailed = 8,
    BadTarget = 9,
  };

  // The constructor is private, so outside the class these factories are the only way to create an
  // error.
  static CableError non_finite(const std::string& input_name);
  static CableError bad_ea(double value);
  static CableError bad_l0(double value);
  static CableError bad_weight(double value);
  static CableError vertical_chord(double horizontal, double scale);
  static CableError overstretched(double chord, double admissible);
  static CableError weightless_slack(double chord, double l0);
  static CableError no_convergence(const std::string& solver, std::uint64_t iterations);
  static CableError bracket_failed(double lower_l0, double upper_l0);
  static CableError bad_target(double value);

  Kind kind() const { return kind_; }

 private:
  CableError(Kind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
  // Set only by the constructor and never changed, so callers can branch on kind() without parsing
  // the message.
  Kind kind_;
};

}  // namespace brq_cable
