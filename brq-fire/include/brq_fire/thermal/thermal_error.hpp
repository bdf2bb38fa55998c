// The error of the transient thermal solver and of the thermal history.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>

#include "brq_model/typed_error.hpp"

namespace brq_fire::thermal {

// Its text is the whole message; the detail says which check failed and with what.
struct ThermalErrorKinds {
  struct BcCount { std::uint64_t edges = 0, conditions = 0; };
  struct InvalidBc { std::uint64_t edge = 0; std::string reason; };
  struct FieldLength { std::uint64_t fibers = 0, length = 0; };
  struct BadTemperature { std::uint64_t fiber = 0; };
  struct BadTimeStep {};
  struct TooManySubsteps { std::uint64_t limit = 0; };
  struct BadCellArea { std::uint64_t fiber = 0; double area = 0.0; };  // conducting cell without area
  struct HistoryTooLarge { std::uint64_t samples = 0, fibers = 0; };
  struct Relayed { std::string message; };  // known by its message alone
  using Detail = std::variant<BcCount, InvalidBc, FieldLength, BadTemperature, BadTimeStep, TooManySubsteps,
                              BadCellArea, HistoryTooLarge, Relayed>;

  using Payload = Detail;
  static std::string render(const Detail& detail);
};

class ThermalError : public brq_model::TypedError<ThermalErrorKinds> {
 public:
  using TypedError::TypedError;
};

}  // namespace brq_fire::thermal
