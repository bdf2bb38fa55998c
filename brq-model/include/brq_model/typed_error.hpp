// The common body of the typed engine errors: a variant payload that says which check failed and
// with what, rendered once into the text what() returns.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>

namespace brq_model {

// `Kinds` holds the payload structs, `using Payload = std::variant<...>` over them and
// `static std::string render(const Payload&)`. The error class derives from TypedError<Kinds>
// and inherits its constructor, so `Error::SomeKind` and `Error::Payload` name the same types.
template <class Kinds>
class TypedError : public std::runtime_error, public Kinds {
 public:
  using Payload = typename Kinds::Payload;

  explicit TypedError(Payload payload) : std::runtime_error(Kinds::render(payload)), payload_(std::move(payload)) {}
  // Kinds with a `Relayed { std::string message; }` alternative also pass on a message as it stands.
  explicit TypedError(const std::string& message)
    requires requires { typename Kinds::Relayed; }
      : TypedError(Payload(typename Kinds::Relayed{message})) {}

  const Payload& payload() const noexcept { return payload_; }
  // The alternative's position in Payload.
  std::size_t kind() const noexcept { return payload_.index(); }
  // The same payload, for the kinds that call it `Detail`.
  const Payload& detail() const noexcept
    requires requires { typename Kinds::Detail; }
  {
    return payload_;
  }

 private:
  Payload payload_;
};

}  // namespace brq_model
