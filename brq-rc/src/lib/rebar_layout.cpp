// Rebar layouts: mirror images and validated sums.
#include <cmath>

#include "brq_model/number_text.hpp"
#include "brq_rc/rc_error.hpp"
#include "brq_rc/section.hpp"

namespace brq_rc {

// Accepts exactly the four words "Y", "y", "Z" and "z". Any other word, including "YZ", "x" or an
// empty word, throws with the word quoted.
MirrorAxis mirror_axis(std::string_view word) {
  if (word == "Y" || word == "y") return MirrorAxis::Y;
  if (word == "Z" || word == "z") return MirrorAxis::Z;
  throw RcError(brq_model::fmt("unknown reflection axis '{}' (use 'Y' to flip z, or 'Z' to flip y)", word));
}

// The size check runs before any push, so a refused row leaves bars unchanged. Count 1 puts one
// bar at the midpoint and count 0 adds nothing. Larger counts space the bars evenly with both ends
// included, e.g. 3 over [-0.1, 0.1] gives -0.1, 0.0, 0.1.
void RebarLayout::row(std::uint64_t count, double y0, double y1, double z, double area, double fyk) {
  if (count > kMaxFibres) throw RcError(RcError::RowTooLarge{count});
  if (count == 1) bars.push_back({(y0 + y1) * 0.5, z, area, fyk});
  if (count < 2) return;
  const double step = (y1 - y0) / static_cast<double>(count - 1);
  for (std::uint64_t i = 0; i < count; ++i) bars.push_back({y0 + step * static_cast<double>(i), z, area, fyk});
}

void RebarLayout::mirror(MirrorAxis axis) {
  // Only the bars present on entry are reflected, so images are not mirrored again. Each call
  // doubles the list: 1 bar becomes 2, then 4.
  const std::size_t count = bars.size();
  bars.reserve(2 * count);
  for (std::size_t i = 0; i < count; ++i) {
    Rebar image = bars[i];
    if (axis == MirrorAxis::Y) image.z = -image.z;
    else image.y = -image.y;
    bars.push_back(image);
  }
}

LayoutProperties RebarLayout::properties() const {
  // Bars are checked in list order, and within a bar as y, z, area, then fyk, so the first bad
  // value is the one reported. Every accepted area is positive and the list is not empty, so the
  // divisor below is nonzero.
  if (bars.empty()) throw RcError(RcError::EmptyLayout{});
  LayoutProperties p;
  double sum_y = 0.0, sum_z = 0.0;
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const Rebar& b = bars[i];
    const std::pair<double, const char*> fields[] = {
        {b.y, "rebar.y"}, {b.z, "rebar.z"}, {b.area, "rebar.area"}, {b.fyk, "rebar.fyk"}};
    for (const auto& [value, name] : fields)
      if (!std::isfinite(value)) throw RcError(RcError::NonFiniteRebar{name});
    if (b.area <= 0.0) throw RcError(RcError::RebarArea{i});
    if (b.fyk <= 0.0) throw RcError(RcError::RebarFyk{i});
    p.total_area += b.area;
    sum_y += b.area * b.y;
    sum_z += b.area * b.z;
  }
  // Area-weighted centroid: two 1e-4 bars at y = ±0.1 give centroid_y 0.
  p.centroid_y = sum_y / p.total_area;
  p.centroid_z = sum_z / p.total_area;
  p.bar_count = bars.size();
  return p;
}

}  // namespace brq_rc
