// `AeroSection` (force coefficients over incidence) and `AeroDerivatives` (flutter derivatives),
// each validated where it is made.
#include "brq_py/wind.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_analysis::wind::AeroDerivatives;
using brq_analysis::wind::AeroSection;
using Row7 = std::array<double, 7>;
using Row9 = std::array<double, 9>;

// Validation runs before any object exists, so only a section that passes AeroSection::validate is
// moved into a new instance. wind_call<wind_err> turns a WindError into the TextError that
// wind_err makes, not the default verr. Both module factories below build their sections through
// here.
Ref make_section(AeroSection section) {
  wind_call<wind_err>([&] { AeroSection::validate(section); });
  return make_instance(aero_section_class(), std::move(section));
}

// The braces fill AeroSection with the rows first and the width second, the reverse of the Python
// order. Each row is a 7-tuple read by convert::f64_tuple_list<7>.
Ref section_table(double b_ref, const std::vector<Row7>& rows) { return make_section({rows, b_ref}); }
constexpr Method kSectionTable{
    Sig{"aero_section_table", f64("b_ref"), arg("rows", convert::f64_tuple_list<7>)}, &section_table,
    "Section of reference width `b_ref` from rows (alpha, cd, cl, cm, cd_slope, cl_slope, cm_slope),\n"
    "alpha in rad strictly ascending."};

// This builds one row at alpha 0 with all three slopes zero. With the end rows held, as the
// coeffs_at docstring says, that single row gives the same coefficients at every incidence.
Ref section_constant(double b_ref, double cd, double cl, double cm) {
  return make_section({{Row7{0.0, cd, cl, cm, 0.0, 0.0, 0.0}}, b_ref});
}
constexpr Method kSectionConstant{Sig{"aero_section_constant", f64("b_ref"), f64("cd"), f64("cl"), f64("cm")},
                                  &section_constant, "Section with the same coefficients at every incidence."};

// Returns the six values the engine gives at `alpha`, packed as a tuple of floats.
Ref coeffs_at(const AeroSection& self, double alpha) {
  return values::f64_tuple(AeroSection::coeffs_at(self, alpha));
}
constexpr Method kCoeffsAt{Sig{"coeffs_at", f64("alpha")}, &coeffs_at,
                           "(cd, cl, cm, cd_slope, cl_slope, cm_slope) at incidence `alpha` (rad), linear\n"
                           "between rows and held at the end rows."};

Ref b_ref(const AeroSection& self) { return values::f64(self.b_ref); }

ClassSpec aero_section_spec() {
  return {.name = "AeroSection",
          .doc = "Quasi-steady force coefficients of a cross-section over incidence (`brasquel.AeroSection`).",
          .methods = {reader<AeroSection, kCoeffsAt>()},
          .getters = {property<AeroSection, b_ref>("b_ref", "The reference width B.")}};
}

// The thin-plate variant has no data to check, so it skips validation and wind_call.
Ref flat_plate() { return make_instance(aero_derivatives_class(), AeroDerivatives{AeroDerivatives::FlatPlate{}}); }
constexpr Method kFlatPlate{Sig{"flat_plate"}, &flat_plate, "Theodorsen's thin-plate flutter derivatives."};

// Unlike the sections, this validates through wind_call's default converter, verr. A rejected
// table becomes a bare ValueError text and never reaches make_instance.
Ref tabulated(const std::vector<Row9>& rows) {
  AeroDerivatives derivs{AeroDerivatives::Tabulated{rows}};
  wind_call([&] { AeroDerivatives::validate(derivs); });
  return make_instance(aero_derivatives_class(), std::move(derivs));
}
constexpr Method kTabulated{Sig{"tabulated", arg("rows", convert::f64_tuple_list<9>)}, &tabulated,
                            "Flutter derivatives from rows (k, h1, h2, h3, h4, a1, a2, a3, a4), k > 0 strictly\n"
                            "ascending."};

// AeroDerivatives lists only these two static factories, with no instance methods or getters.
ClassSpec aero_derivatives_spec() {
  return {.name = "AeroDerivatives",
          .doc = "Scanlan flutter derivatives of a cross-section (`brasquel.AeroDerivatives`).",
          .methods = {static_method<kFlatPlate>(), static_method<kTabulated>()}};
}

}  // namespace

// Each class is keyed by its held engine type and the spec function passed as template arguments.
ClassDef& aero_section_class() { return class_def<AeroSection, aero_section_spec>(); }
ClassDef& aero_derivatives_class() { return class_def<AeroDerivatives, aero_derivatives_spec>(); }

// These module-level functions come from the same Method constants that carry their signature and
// docstring.
PyMethodDef* aero_section_table_function() { return function_def<kSectionTable>(); }
PyMethodDef* aero_section_constant_function() { return function_def<kSectionConstant>(); }

}  // namespace brasquel
