// The error of the fibre mesh builder.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>

#include "brq_model/typed_error.hpp"

namespace brq_fiber::mesh {

// Its text is the whole message; the detail says which check failed and with what.
struct MeshErrorKinds {
  struct NoGerms {};
  struct NonFinite {};
  struct Degenerate {};
  struct NotCounterClockwise {};
  struct NotConvex {};
  struct GermOutside { std::uint64_t germ = 0; };
  struct CoincidentGerms { std::uint64_t first = 0, second = 0; };  // first < second
  struct TilingInvariant {};
  struct GridTooLarge { double spacing = 0.0, candidates = 0.0; };  // candidates counted in floating point
  struct Relayed { std::string message; };  // known by its message alone
  using Detail = std::variant<NoGerms, NonFinite, Degenerate, NotCounterClockwise, NotConvex, GermOutside,
                              CoincidentGerms, TilingInvariant, GridTooLarge, Relayed>;

  using Payload = Detail;
  // The text of `detail`; grid_germs raises the same texts as internal faults.
  static std::string text_of(const Detail& detail);
  static std::string render(const Detail& detail) { return text_of(detail); }
};

class MeshError : public brq_model::TypedError<MeshErrorKinds> {
 public:
  using TypedError::TypedError;
};

}  // namespace brq_fiber::mesh
