// `PassageProfile`: a tendon eccentricity through passage points, parabolic arcs with a continuous
// tangent.
#include "brq_py/prestress.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_model::prestress::PassageProfile;

// Each (x, e) pair from Python becomes a passage point; `piecewise` builds the segments, so any
// error about the points comes from there.
PassageProfile make_profile(const std::vector<std::array<double, 2>>& points) {
  return PassageProfile::piecewise(points);
}
// The profile type itself is the Python instance type: there is no wrapper struct, and every
// reader receives the profile directly.
constexpr Method kProfileNew{Sig{"PassageProfile", arg("points", convert::f64_tuple_list<2>)}, &make_profile};

// Each reader passes the abscissa to the profile unchanged; whatever the profile does outside its
// range is not changed here.
Ref e(const PassageProfile& self, double x) { return values::f64(self.e(x)); }
constexpr Method kE{Sig{"e", f64("x")}, &e, "Eccentricity at the abscissa x."};

Ref slope(const PassageProfile& self, double x) { return values::f64(self.slope(x)); }
constexpr Method kSlope{Sig{"slope", f64("x")}, &slope, "Slope de/dx at the abscissa x."};

Ref alpha(const PassageProfile& self, double x) { return values::f64(self.alpha(x)); }
constexpr Method kAlpha{Sig{"alpha", f64("x")}, &alpha,
                        "Cumulative absolute angular deviation (rad) from the first point to x."};

// The range runs from the start of the first segment to the end of the last, in segment order.
Ref x_range(const PassageProfile& self) {
  return values::tuple(values::f64(self.segments.front().x0),
                       values::f64(self.segments.back().x1));
}
constexpr Method kXRange{Sig{"x_range"}, &x_range, "`(first abscissa, last abscissa)`."};

// `sampled_tendon` builds the tendon for the given bar and force from this profile; the result is
// a new `Tendon` object that does not refer back to the profile.
Ref to_tendon(const PassageProfile& self, std::int64_t bar, double force) {
  return make_instance(tendon_class(), sampled_tendon(bar, self, force));
}
constexpr Method kToTendon{Sig{"to_tendon", i64("bar"), f64("force")}, &to_tendon,
                           "A parabolic `Tendon` through the profile's end and mid-span\n"
                           "eccentricities."};

ClassSpec profile_spec() {
  // Every method is registered as a reader: once built, a profile is never modified through
  // Python.
  return {.name = "PassageProfile",
          .doc = "A tendon profile through passage points `(x, e)` (`brasquel.PassageProfile`):\n"
                 "parabolic arcs with a continuous tangent.",
          .init = constructor<PassageProfile, kProfileNew>(),
          .methods = {reader<PassageProfile, kE>(), reader<PassageProfile, kSlope>(),
                      reader<PassageProfile, kAlpha>(), reader<PassageProfile, kXRange>(),
                      reader<PassageProfile, kToTendon>()}};
}

}  // namespace

ClassDef& passage_profile_class() { return class_def<PassageProfile, profile_spec>(); }

}  // namespace brasquel
