// The error of the thin-walled and solid polygon section properties.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>

namespace brq_thinwall {

// Its text is the whole message, built from one of the variants below (or relayed as text).
class ThinWallError : public std::runtime_error {
 public:
  struct NonFiniteInput { std::string label; };
  struct MissingNode { std::uint64_t branch = 0, node = 0; };
  struct MissingBranch { std::uint64_t cell = 0, branch = 0; };
  struct BadThickness { std::uint64_t branch = 0; double thickness = 0.0; };
  struct ZeroLength { std::uint64_t branch = 0; };
  struct NoBranches {};
  struct OpenCell { std::uint64_t cell = 0; };
  struct CellArea { std::uint64_t cell = 0; double area = 0.0; };
  struct SingularTorsion {};
  struct NonFiniteResal { std::string label; };
  struct TooFewVertices {};
  struct NetArea { double area = 0.0; };
  struct VoidOutside { std::uint64_t void_index = 0; };
  struct SelfIntersecting { std::string boundary; };  // "exterior" or "void {n}"
  struct VoidsOverlap { std::uint64_t first = 0, second = 0; };
  struct TooManyBranches { std::uint64_t branches = 0; };  // dense shear-flow system of a graph with cells
  using Detail = std::variant<NonFiniteInput, MissingNode, MissingBranch, BadThickness, ZeroLength, NoBranches,
                              OpenCell, CellArea, SingularTorsion, NonFiniteResal, TooFewVertices, NetArea,
                              VoidOutside, SelfIntersecting, VoidsOverlap, TooManyBranches>;

  explicit ThinWallError(const Detail& detail);
  explicit ThinWallError(const std::string& message) : std::runtime_error(message) {}
};

// Largest branch count of a graph with cells: its shear-flow system is dense, branches x branches.
inline constexpr std::uint64_t kMaxCellGraphBranches = 4096;

}  // namespace brq_thinwall
