// The `Tendon` class: a parabolic tendon given by three eccentricities and its force.
#include "brq_py/prestress.hpp"
#include "py_values.hpp"

namespace brasquel {

// Reduces a passage profile to three eccentricities: at the start of the first segment, at the
// midpoint of the whole abscissa range and at the end of the last segment. For example, segments
// spanning x = 0 to x = 20 are sampled at 0, 10 and 20. The profile must have at least one
// segment, because front() and back() are read unchecked.
PyTendon sampled_tendon(std::int64_t bar, const brq_model::prestress::PassageProfile& profile,
                        double force) {
  const double x_first = profile.segments.front().x0;
  const double x_last = profile.segments.back().x1;
  return PyTendon{bar, profile.e(x_first), profile.e((x_first + x_last) * 0.5), profile.e(x_last),
                  force};
}

namespace {

// Stores the four numbers exactly as given. Nothing here checks their sign or range.
PyTendon make_tendon(std::int64_t bar, double e_start, double e_mid, double e_end, double force) {
  return PyTendon{bar, e_start, e_mid, e_end, force};
}
constexpr Method kTendonNew{
    Sig{"Tendon", i64("bar"), f64("e_start"), f64("e_mid"), f64("e_end"), f64("force")},
    &make_tendon};

// Delegates to PyTendon::balancing_udl. The formula and its zero-length case are stated in the
// docstring below.
Ref balancing_udl(const PyTendon& self, double length) {
  return values::f64(self.balancing_udl(length));
}
constexpr Method kBalancingUdl{
    Sig{"balancing_udl", f64("length")}, &balancing_udl,
    "Load-balancing uniform load along local +y, `-8 P sag / length^2` (0 when\n"
    "`length <= 0`)."};

// The piecewise profile exists only long enough to be sampled. The resulting tendon keeps just the
// three eccentricities, so any detail of the passage points between them is replaced by the
// parabola through those samples.
Ref from_passage_points(std::int64_t bar, const std::vector<std::array<double, 2>>& points,
                        double force) {
  return make_instance(tendon_class(),
                       sampled_tendon(bar, brq_model::prestress::PassageProfile::piecewise(points),
                                         force));
}
constexpr Method kFromPassagePoints{
    Sig{"from_passage_points", i64("bar"), arg("points", convert::f64_tuple_list<2>), f64("force")},
    &from_passage_points,
    "A tendon sampled at the first, middle and last abscissae of the passage-point profile."};

// This is the mid-span offset from the chord between the anchors. For example, e_start = 0, e_mid
// = -0.5 and e_end = 0 give a sag of -0.5.
Ref sag(const PyTendon& self) { return values::f64(self.sag()); }
constexpr Method kSag{Sig{"sag"}, &sag, "`e_mid - (e_start + e_end) / 2`."};

// The parabola through the three eccentricities at xi = 0, 1/2, 1; not clamped.
Ref e_at(const PyTendon& self, double xi) {
  const double es = self.e_start, em = self.e_mid, ee = self.e_end;
  // This is a quadratic in xi that equals es at 0, em at 1/2 and ee at 1. With es = ee = 0 and em
  // = -0.5 it becomes -2 xi + 2 xi^2, so xi = 0.25 gives -0.375.
  return values::f64(es + xi * (4.0 * em - 3.0 * es - ee) + xi * xi * 2.0 * (ee + es - 2.0 * em));
}
constexpr Method kEAt{Sig{"e_at", f64("xi")}, &e_at,
                      "Eccentricity at the relative abscissa xi (extrapolated outside [0, 1])."};

Ref axial_force(const PyTendon& self) { return values::f64(self.force); }
constexpr Method kAxialForce{Sig{"axial_force"}, &axial_force, "The effective force P."};

Ref end_moments(const PyTendon& self) {
  // The moments are the force times each end eccentricity, returned in the order (origin,
  // extremity).
  return values::tuple(values::f64(self.force * self.e_start), values::f64(self.force * self.e_end));
}
constexpr Method kEndMoments{Sig{"end_moments"}, &end_moments, "`(P e_start, P e_end)`."};

// The slopes are the derivative of e_at at xi = 0 and xi = 1, divided by the length to turn d/dxi
// into d/dx. The length guard avoids dividing by zero or by a negative length.
Ref anchor_tangents(const PyTendon& self, double length) {
  if (length <= 0.0) return values::tuple(values::f64(0.0), values::f64(0.0));
  const double es = self.e_start, em = self.e_mid, ee = self.e_end;
  // For example, es = ee = 0, em = -0.5 and length 10 give slopes of -0.2 at the origin and +0.2
  // at the extremity.
  return values::tuple(values::f64((4.0 * em - 3.0 * es - ee) / length),
                       values::f64((es - 4.0 * em + 3.0 * ee) / length));
}
constexpr Method kAnchorTangents{
    Sig{"anchor_tangents", f64("length")}, &anchor_tangents,
    "Tendon slopes at the two anchors for a bar of that length ((0, 0) when length <= 0)."};

// Registers make_tendon as the constructor and from_passage_points as a static method. Every other
// method is a read-only reader of the stored values.
ClassSpec tendon_spec() {
  return {.name = "Tendon",
          .doc = "A parabolic prestressing tendon over one bar (`brasquel.Tendon`): eccentricities\n"
                 "along the bar's local +y at the origin, mid-span and extremity, and the effective\n"
                 "force.",
          .init = constructor<PyTendon, kTendonNew>(),
          .methods = {static_method<kFromPassagePoints>(), reader<PyTendon, kSag>(),
                      reader<PyTendon, kEAt>(), reader<PyTendon, kAxialForce>(),
                      reader<PyTendon, kEndMoments>(), reader<PyTendon, kBalancingUdl>(),
                      reader<PyTendon, kAnchorTangents>()}};
}

}  // namespace

// The same ClassDef is what from_passage_points instantiates, so both routes produce the same
// Python type.
ClassDef& tendon_class() { return class_def<PyTendon, tendon_spec>(); }

}  // namespace brasquel
