// `RcSection`, `RebarLayout` and `LayoutProperties`: the reinforced-concrete section checks of the
// engine and the rebar cages that feed them.
#include "brq_py/rc_section.hpp"

#include <cstdint>
#include <string>

#include "brq_model/number_text.hpp"
#include "brq_rc/rc_section.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_rc::RcSection;
using brq_rc::RebarLayout;
using brq_rc::SectionAction;

// --- RcSection ---------------------------------------------------------------------------------

RcSection make_section() { return RcSection{}; }
// A new section has no concrete law, no fibres and no rebars. One of the set_concrete methods must
// run before any of the checks.
constexpr Method kSectionNew{Sig{"RcSection"}, &make_section};

Ref set_concrete(RcSection& self, double fcd, double eps_c2, double eps_cu2, double n, double steel_e) {
  // Validation and keeping the old law on refusal both happen inside RcSection::set_concrete; this
  // wrapper only forwards the arguments and returns None.
  self.set_concrete(fcd, eps_c2, eps_cu2, n, steel_e);
  return none();
}
constexpr Method kSetConcrete{
    Sig{"set_concrete", f64("fcd"), f64("eps_c2"), f64("eps_cu2"), f64("n"), f64("steel_e")}, &set_concrete,
    "Sets the parabola-rectangle concrete law (EN 1992-1-1 3.1.7, no tension) and the rebar\n"
    "modulus. fcd, eps_c2, eps_cu2 and n must be finite and > 0, and eps_cu2 >= eps_c2; a refused\n"
    "call keeps the previous law. steel_e is checked by the state, capacity and verdict checks."};

Ref set_concrete_bilinear(RcSection& self, double e, double fy, double steel_e) {
  // Forwards to the engine. Setting this law replaces whatever law the section had before.
  self.set_concrete_bilinear(e, fy, steel_e);
  return none();
}
constexpr Method kSetBilinear{
    Sig{"set_concrete_bilinear", f64("e"), f64("fy"), f64("steel_e")}, &set_concrete_bilinear,
    "Sets a symmetric elastic-perfectly plastic concrete law and the rebar modulus."};

Ref set_concrete_linear_elastic(RcSection& self, double e, double steel_e) {
  // Forwards to the engine. This law also carries tension, unlike the parabola-rectangle law.
  self.set_concrete_linear_elastic(e, steel_e);
  return none();
}
constexpr Method kSetLinearElastic{
    Sig{"set_concrete_linear_elastic", f64("e"), f64("steel_e")}, &set_concrete_linear_elastic,
    "Sets a linear-elastic concrete law (tension and compression) and the rebar modulus."};

Ref set_concrete_rectangle(RcSection& self, double b, double h, std::uint64_t ny, std::uint64_t nz) {
  // The counts arrive as unsigned 64-bit values, and the fibre limit is enforced inside the
  // engine.
  self.set_concrete_rectangle(b, h, ny, nz);
  return none();
}
constexpr Method kSetRectangle{
    Sig{"set_concrete_rectangle", f64("b"), f64("h"), u64("ny"), u64("nz")}, &set_concrete_rectangle,
    "Replaces the concrete fibres by an ny x nz grid of the b x h rectangle centred on the origin\n"
    "(b along y, h along z); fibre i*nz + k has column i and row k. More than 1,000,000 fibres\n"
    "raise \"concrete grid of {ny} x {nz} fibres exceeds the limit of 1000000\" and keep the fibres."};

Ref add_fiber(RcSection& self, double y, double z, double area) {
  // Nothing is checked here, so a bad fibre only shows up when a later check uses it.
  self.add_fiber(y, z, area);
  return none();
}
constexpr Method kAddFiber{Sig{"add_fiber", f64("y"), f64("z"), f64("area")}, &add_fiber,
                           "Appends one concrete fibre, unchecked."};

Ref add_rebar(RcSection& self, double y, double z, double area, double fyk) {
  // Bars usually come one by one from a RebarLayout's list, since this wrapper takes no layout
  // object.
  self.add_rebar(y, z, area, fyk);
  return none();
}
constexpr Method kAddRebar{Sig{"add_rebar", f64("y"), f64("z"), f64("area"), f64("fyk")}, &add_rebar,
                           "Appends one rebar (elastic-perfectly plastic, modulus steel_e, plateau fyk),\n"
                           "unchecked."};

Ref solve_state(const RcSection& self, double n, double my, double mz) {
  // The three numbers are packed into a SectionAction in the order (n, my, mz).
  const brq_rc::SectionState s = self.solve_state(SectionAction{n, my, mz});
  // The tuple order is eps0, ky, kz and then the converged flag.
  return values::tuple(values::f64(s.eps0), values::f64(s.ky), values::f64(s.kz), values::boolean(s.converged));
}
constexpr Method kSolveState{
    Sig{"solve_state", f64("n"), f64("my"), f64("mz")}, &solve_state,
    "The strain plane `(eps0, ky, kz, converged)` in equilibrium with the action; the strain at\n"
    "(y, z) is eps0 + ky*z - kz*y. A solve that does not converge raises."};

// Shared by capacity to return a SectionAction as a Python (n, my, mz) tuple.
Ref action_tuple(const SectionAction& a) {
  return values::tuple(values::f64(a.n), values::f64(a.my), values::f64(a.mz));
}

Ref capacity(const RcSection& self, double n, double my, double mz) {
  // The action only fixes the direction of the ray. Its magnitude does not change the capacity
  // point returned.
  return action_tuple(self.capacity(SectionAction{n, my, mz}));
}
constexpr Method kCapacity{
    Sig{"capacity", f64("n"), f64("my"), f64("mz")}, &capacity,
    "`(N, My, Mz)`: the point of the ULS interaction surface (EN 1992-1-1 6.1) on the ray through\n"
    "the direction, parallel to it. Needs the parabola-rectangle law and steel_e > 0. A purely\n"
    "axial direction gives the uniform-strain capacity, which keeps the moment of an unsymmetric\n"
    "cage."};

Ref utilization(const RcSection& self, double n, double my, double mz) {
  // Example: an action (0, 100, 0) whose capacity in that direction is (0, 250, 0) gives 100 / 250
  // = 0.4.
  return values::f64(self.utilization(SectionAction{n, my, mz}));
}
constexpr Method kUtilization{
    Sig{"utilization", f64("n"), f64("my"), f64("mz")}, &utilization,
    "|action| / |capacity in the action's direction|, N and moments unweighted; 0.0 for a zero\n"
    "action."};

Ref verdict(const RcSection& self, double n, double my, double mz) {
  // The three text fields are converted with values::text, and value and margin go out as floats.
  const brq_rc::Verdict v = self.verdict(SectionAction{n, my, mz});
  return values::tuple(values::text(v.marker), values::text(v.quantity), values::f64(v.value),
                       values::text(v.unit), values::f64(v.margin), values::text(v.citation));
}
constexpr Method kVerdict{
    Sig{"verdict", f64("n"), f64("my"), f64("mz")}, &verdict,
    "`(marker, quantity, value, unit, margin, citation)`: the ULS justification row, marker \"OK\"\n"
    "or \"NOT OK\", value the utilization and margin 1 - value."};

Ref min_steel(const RcSection& self, double fctm, double fyk) { return values::f64(self.min_steel(fctm, fyk)); }
constexpr Method kMinSteel{
    Sig{"min_steel", f64("fctm"), f64("fyk")}, &min_steel,
    "Minimum tension steel max(0.26*fctm/fyk, 0.0013) * A_c (EN 1992-1-1 9.2.1.1), A_c the whole\n"
    "concrete fibre area."};

ClassSpec rc_section_spec() {
  // The methods that change the section are registered as builders over a mutable RcSection. The
  // checks are readers over a const one.
  return {.name = "RcSection",
          .doc = "A reinforced-concrete section checked by fibres: a concrete law, concrete fibres\n"
                 "(y, z, area), rebars (y, z, area, fyk) and the rebar modulus steel_e. Tension is\n"
                 "positive. Unlike the fibre functions, the strain plane gives eps = eps0 + ky*z - kz*y\n"
                 "and the resultants are N = sum(s*A), My = sum(s*A*z), Mz = -sum(s*A*y). Every check\n"
                 "needs a law: \"call set_concrete(...) before computing the section capacity\".",
          .init = constructor<RcSection, kSectionNew>(),
          .methods = {builder<RcSection, kSetConcrete>(), builder<RcSection, kSetBilinear>(),
                      builder<RcSection, kSetLinearElastic>(), builder<RcSection, kSetRectangle>(),
                      builder<RcSection, kAddFiber>(), builder<RcSection, kAddRebar>(),
                      reader<RcSection, kSolveState>(), reader<RcSection, kCapacity>(),
                      reader<RcSection, kUtilization>(), reader<RcSection, kVerdict>(),
                      reader<RcSection, kMinSteel>()}};
}

// --- RebarLayout -------------------------------------------------------------------------------

RebarLayout make_layout() { return RebarLayout{}; }
// A new layout has an empty bar list.
constexpr Method kLayoutNew{Sig{"RebarLayout"}, &make_layout};

Ref add_bar(RebarLayout& self, double y, double z, double area, double fyk) {
  // The bar goes straight onto the public bars vector. Nothing is validated until properties() is
  // called.
  self.bars.push_back({y, z, area, fyk});
  return none();
}
constexpr Method kAddBar{Sig{"add_bar", f64("y"), f64("z"), f64("area"), f64("fyk")}, &add_bar,
                         "Appends one bar, unchecked."};

Ref row(RebarLayout& self, std::uint64_t count, double y0, double y1, double z, double area, double fyk) {
  // Spacing, the single-bar case and the 1,000,000 limit are handled by RebarLayout::row.
  self.row(count, y0, y1, z, area, fyk);
  return none();
}
constexpr Method kRow{
    Sig{"row", u64("count"), f64("y0"), f64("y1"), f64("z"), f64("area"), f64("fyk")}, &row,
    "Appends `count` bars evenly spaced from y0 to y1 at height z, both ends included; one bar sits\n"
    "at the middle. More than 1,000,000 bars raise \"rebar row of {count} bars exceeds the limit of\n"
    "1000000\" and append nothing."};

Ref mirror(RebarLayout& self, const std::string& axis) {
  // The axis word is turned into an axis by mirror_axis before the layout changes. Since every
  // current bar gets an image, 4 bars become 8.
  self.mirror(brq_rc::mirror_axis(axis));
  return none();
}
constexpr Method kMirror{
    Sig{"mirror", str("axis")}, &mirror,
    "Appends the image of every current bar: \"Y\" (or \"y\") flips z, \"Z\" (or \"z\") flips y."};

// Counts every bar, valid or not, because no validation runs here.
Ref bar_count(const RebarLayout& self) { return values::u64(self.bars.size()); }
constexpr Method kBarCount{Sig{"bar_count"}, &bar_count, "The number of bars."};

// Validation happens inside properties(), so an invalid bar raises before any LayoutProperties
// object is created.
Ref properties(const RebarLayout& self) { return make_instance(layout_properties_class(), self.properties()); }
constexpr Method kProperties{
    Sig{"properties"}, &properties,
    "Validates the bars (finite values, area and fyk > 0) and returns their `LayoutProperties`."};

Ref layout_repr(const RebarLayout& self) {
  // The repr shows only the bar count, not the bars themselves.
  return values::text(brq_model::fmt("RebarLayout(bars={})", self.bars.size()));
}

ClassSpec rebar_layout_spec() {
  return {.name = "RebarLayout",
          .doc = "A rebar cage built from single bars, evenly spaced rows and mirror images; its bars\n"
                 "(y, z, area, fyk) reach an `RcSection` through `add_rebar`.",
          .init = constructor<RebarLayout, kLayoutNew>(),
          .methods = {builder<RebarLayout, kAddBar>(), builder<RebarLayout, kRow>(),
                      builder<RebarLayout, kMirror>(), reader<RebarLayout, kBarCount>(),
                      reader<RebarLayout, kProperties>()},
          .slots = {repr_slot<RebarLayout, layout_repr>()}};
}

// --- LayoutProperties --------------------------------------------------------------------------

using brq_rc::LayoutProperties;

// The member pointer lets one function serve all three double fields. Each property instantiates
// it for one field.
template <double LayoutProperties::*Field>
Ref layout_value(const LayoutProperties& self) {
  return values::f64(self.*Field);
}
// bar_count gets its own getter because it is a count and goes out as an unsigned integer, not a
// float.
Ref layout_bar_count(const LayoutProperties& self) { return values::u64(self.bar_count); }

Ref properties_repr(const LayoutProperties& p) {
  using brq_model::num_fixed;
  // Each value is printed with 6 decimals, so areas smaller than 5e-7 show as zero.
  return values::text(brq_model::fmt("LayoutProperties(total_area={}, centroid_y={}, centroid_z={}, bar_count={})",
                                     num_fixed(p.total_area, 6), num_fixed(p.centroid_y, 6),
                                     num_fixed(p.centroid_z, 6), p.bar_count));
}

ClassSpec layout_properties_spec() {
  // The spec has no init. In this file, LayoutProperties instances are made only by
  // RebarLayout.properties.
  return {.name = "LayoutProperties",
          .doc = "The validated total area, area centroid and bar count of a `RebarLayout`.",
          .getters = {property<LayoutProperties, layout_value<&LayoutProperties::total_area>>(
                          "total_area", "Sum of the bar areas."),
                      property<LayoutProperties, layout_value<&LayoutProperties::centroid_y>>(
                          "centroid_y", "Area-weighted mean y."),
                      property<LayoutProperties, layout_value<&LayoutProperties::centroid_z>>(
                          "centroid_z", "Area-weighted mean z."),
                      property<LayoutProperties, layout_bar_count>("bar_count", "The number of bars.")},
          .slots = {repr_slot<LayoutProperties, properties_repr>()}};
}

}  // namespace

// Each function returns the ClassDef built from its spec by class_def.
ClassDef& rc_section_class() { return class_def<RcSection, rc_section_spec>(); }
ClassDef& rebar_layout_class() { return class_def<RebarLayout, rebar_layout_spec>(); }
ClassDef& layout_properties_class() { return class_def<brq_rc::LayoutProperties, layout_properties_spec>(); }

}  // namespace brasquel
