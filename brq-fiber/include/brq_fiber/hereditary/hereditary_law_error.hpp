// The error of the hysteretic fibre laws.
#pragma once

#include <stdexcept>
#include <string>
#include <variant>

#include "brq_model/typed_error.hpp"

namespace brq_fiber::hereditary {

// Its text is the whole message; the detail says which check failed and with what.
struct HereditaryLawErrorKinds {
  struct NotFinite { std::string name; };    // "{} must be finite"
  struct NotPositive { std::string name; };  // "{} must be > 0"
  struct HardeningRatio {};                  // b outside [0, 1)
  struct EnvelopeStrains {};                 // eps_cu2 < eps_c2
  struct FckRange { double fck = 0.0; };     // Pa
  struct StateKind {};                       // steel state with a concrete law or the reverse
  struct Relayed { std::string message; };  // known by its message alone
  using Detail =
      std::variant<NotFinite, NotPositive, HardeningRatio, EnvelopeStrains, FckRange, StateKind, Relayed>;

  using Payload = Detail;
  static std::string render(const Detail& detail);
};

class HereditaryLawError : public brq_model::TypedError<HereditaryLawErrorKinds> {
 public:
  using TypedError::TypedError;
};

}  // namespace brq_fiber::hereditary
