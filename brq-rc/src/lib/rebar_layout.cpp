// Rebar layouts: mirror images and validated sums.
#include <cmath>

#include "brq_rc/rc_error.hpp"
#include "brq_rc/section.hpp"

namespace brq_rc {

void RebarLayout::mirror(MirrorAxis axis) {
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
  p.centroid_y = sum_y / p.total_area;
  p.centroid_z = sum_z / p.total_area;
  p.bar_count = bars.size();
  return p;
}

}  // namespace brq_rc
