// Records of a reinforced-concrete section checked by fibres. Tension is positive; a strain plane
// (eps0, ky, kz) gives eps(y, z) = eps0 + ky*z - kz*y, and the resultants are N = sum(s*A),
// My = sum(s*A*z), Mz = -sum(s*A*y). This is not the fibre engine's plane convention.
#pragma once

#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

namespace brq_rc {

struct ParabolaRectangle {  // EN 1992-1-1 3.1.7; strains as positive magnitudes, no tension
  double fcd = 0.0, eps_c2 = 0.0, eps_cu2 = 0.0, n = 0.0;
};
struct Bilinear {  // symmetric elastic-perfectly plastic
  double e = 0.0, fy = 0.0;
};
struct LinearElastic {
  double e = 0.0;
};
using ConcreteLaw = std::variant<ParabolaRectangle, Bilinear, LinearElastic>;

struct ConcreteFibre {
  double y = 0.0, z = 0.0, area = 0.0;
};

struct ConcreteSection {
  ConcreteLaw law;
  std::vector<ConcreteFibre> fibres;
  double steel_e = 0.0;  // modulus of every rebar
};

struct Rebar {
  double y = 0.0, z = 0.0, area = 0.0, fyk = 0.0;
};

struct SectionAction {
  double n = 0.0, my = 0.0, mz = 0.0;
};

struct SectionState {
  double eps0 = 0.0, ky = 0.0, kz = 0.0;
  bool converged = false;
};

// Validated sums of a layout.
struct LayoutProperties {
  double total_area = 0.0, centroid_y = 0.0, centroid_z = 0.0;
  std::uint64_t bar_count = 0;
};

enum class MirrorAxis { Y, Z };
// "Y"/"y" or "Z"/"z"; anything else: "unknown reflection axis '{}' (use 'Y' to flip z, or 'Z' to flip y)".
MirrorAxis mirror_axis(std::string_view word);

struct RebarLayout {
  std::vector<Rebar> bars;  // insertion order

  // count bars from y0 to y1, both ends included; one bar sits at the middle. More than
  // kMaxFibres (rc_error.hpp) bars: RowTooLarge, nothing appended.
  void row(std::uint64_t count, double y0, double y1, double z, double area, double fyk);
  // Appends the image of every current bar, in their order: Y flips z, Z flips y.
  void mirror(MirrorAxis axis);
  // EmptyLayout, then per bar: NonFiniteRebar("rebar.y" ... "rebar.fyk"), RebarArea, RebarFyk.
  LayoutProperties properties() const;
};

}  // namespace brq_rc
