// The error of the reinforced-concrete section and rebar layout.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>

namespace brq_rc {

// Its text is the whole message, built from one of the variants below (or relayed as text).
class RcError : public std::runtime_error {
 public:
  struct NonFiniteRebar { std::string field; };  // "rebar", or "rebar.y" ... for a layout
  struct RebarArea { std::uint64_t bar = 0; };
  struct RebarFyk { std::uint64_t bar = 0; };
  struct EmptyLayout {};
  struct NonFiniteAction { std::string component; };  // "N", "My" or "Mz"
  struct LawParameter { std::string name; };
  struct MalformedFibre { std::uint64_t fibre = 0; std::string reason; };  // "non-finite", "negative area"
  struct SingularTangent {};
  struct NotConverged { std::uint64_t iterations = 0; };
  struct NoUltimateStrain {};
  struct NoBracket {};
  struct OffRay { double across_ratio = 0.0; };  // |moment across the action| / |moment| of the best point
  struct GridTooLarge { std::uint64_t ny = 0, nz = 0; };  // more than kMaxFibres grid fibres
  struct RowTooLarge { std::uint64_t count = 0; };         // more than kMaxFibres bars in one row
  using Detail = std::variant<NonFiniteRebar, RebarArea, RebarFyk, EmptyLayout, NonFiniteAction, LawParameter,
                              MalformedFibre, SingularTangent, NotConverged, NoUltimateStrain, NoBracket, OffRay,
                              GridTooLarge, RowTooLarge>;

  explicit RcError(const Detail& detail);
  explicit RcError(const std::string& message) : std::runtime_error(message) {}
};

// Largest fibre grid and rebar row one call may append.
inline constexpr std::uint64_t kMaxFibres = 1'000'000;

}  // namespace brq_rc
