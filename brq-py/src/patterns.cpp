// Conversions of the axle, segment and wheel lists and of the pattern tuple.
#include "brq_py/patterns.hpp"

#include <array>

#include "brq_py/convert.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace fa = brq_analysis::fascicule61;

namespace convert {

std::vector<brq_analysis::Axle> axle_list(PyObject* object) {
  return list(object, [](PyObject* item) {
    // Each item must convert to a tuple of two floats; the pair fills the axle in tuple order.
    const std::array<double, 2> a = f64_tuple<2>(item);
    return brq_analysis::Axle{a[0], a[1]};
  });
}

std::vector<fa::PatternSegment> segment_list(PyObject* object) {
  return list(object, [](PyObject* item) {
    // Tuple order is (start, length, total), the same order `values::segment_list` writes back.
    const std::array<double, 3> s = f64_tuple<3>(item);
    return fa::PatternSegment{s[0], s[1], s[2]};
  });
}

std::vector<brq_analysis::Wheel> wheel_list(PyObject* object) {
  return list(object, [](PyObject* item) {
    // Tuple order is (dx, dy, load), the same order `values::wheel_list` writes back.
    const std::array<double, 3> w = f64_tuple<3>(item);
    return brq_analysis::Wheel{w[0], w[1], w[2]};
  });
}

}  // namespace convert

// Both lists are moved into the pattern, so the caller's vectors are left in a moved-from state.
fa::ConvoyPattern make_pattern(std::vector<brq_analysis::Axle> axles, std::vector<fa::PatternSegment> segments) {
  return fa::ConvoyPattern{std::move(axles), std::move(segments)};
}

namespace values {

Ref axle_list(const std::vector<brq_analysis::Axle>& axles) {
  // Inverse of `convert::axle_list`: each axle goes back to a 2-tuple in the same order, so a
  // converted list round-trips.
  return list_of(axles, [](const brq_analysis::Axle& a) { return f64_tuple<2>({a.first, a.second}); });
}

Ref segment_list(const std::vector<fa::PatternSegment>& segments) {
  return list_of(segments,
                 [](const fa::PatternSegment& s) { return f64_tuple<3>({s.start, s.length, s.total}); });
}

Ref wheel_list(const std::vector<brq_analysis::Wheel>& wheels) {
  return list_of(wheels, [](const brq_analysis::Wheel& w) { return f64_tuple<3>({w.dx, w.dy, w.load}); });
}

Ref pattern(const fa::ConvoyPattern& pattern) {
  // The pattern tuple is (axles, segments), the same order `make_pattern` takes its lists.
  return tuple(axle_list(pattern.axles), segment_list(pattern.segments));
}

}  // namespace values

}  // namespace brasquel
