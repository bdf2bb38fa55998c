// The error of the ambient material-law constructors.
#pragma once

#include <stdexcept>
#include <string>
#include <variant>

#include "brq_model/typed_error.hpp"

namespace brq_fiber::ambient {

// Its text is the whole message; the detail says which check failed and with what.
struct AmbientLawErrorKinds {
  struct NotFinite { std::string name; };      // "{} must be finite"
  struct NotPositive { std::string name; };    // "{} must be > 0"
  struct FckRange { double fck = 0.0; };       // Pa
  struct UltimateBelowYield {};                // also eps_c2 > eps_cu2 and eps_cu1 < eps_c1
  struct HardeningRatio {};                    // k = f_t/f_y <= 1
  struct EpsUdAboveEpsUk {};
  struct SarginPole { double denominator = 0.0; };  // 1 + (k - 2)*eps_cu1/eps_c1 <= 0
  struct Relayed { std::string message; };  // known by its message alone
  using Detail = std::variant<NotFinite, NotPositive, FckRange, UltimateBelowYield, HardeningRatio,
                              EpsUdAboveEpsUk, SarginPole, Relayed>;

  using Payload = Detail;
  static std::string render(const Detail& detail);
};

class AmbientLawError : public brq_model::TypedError<AmbientLawErrorKinds> {
 public:
  using TypedError::TypedError;
};

}  // namespace brq_fiber::ambient
