// The error of the composite section integration.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>

#include "brq_model/typed_error.hpp"

namespace brq_fiber::section {

// Its text is the whole message; the detail says which check failed and with what.
struct SectionErrorKinds {
  struct NoFibers {};
  struct BadFiber { std::uint64_t fiber = 0; };
  struct NegativeArea { std::uint64_t fiber = 0; };
  struct NegativeModulus { std::uint64_t fiber = 0; };
  struct DeadSection {};
  struct FieldLength { std::uint64_t expected = 0, given = 0; };  // mesh fibres, temperatures given
  struct Relayed { std::string message; };  // known by its message alone
  using Detail = std::variant<NoFibers, BadFiber, NegativeArea, NegativeModulus, DeadSection, FieldLength, Relayed>;

  using Payload = Detail;
  static std::string render(const Detail& detail);
};

class SectionError : public brq_model::TypedError<SectionErrorKinds> {
 public:
  using TypedError::TypedError;
};

}  // namespace brq_fiber::section
