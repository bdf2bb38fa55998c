// The seismic ductility and residual-displacement checks from Python, and their result classes.
#include <string>
#include <vector>

#include "brq_analysis/seismic/seismic_check.hpp"
#include "brq_model/number_text.hpp"
#include "brq_model/words.hpp"
#include "brq_py/convert.hpp"
#include "brq_py/errors.hpp"
#include "brq_py/report.hpp"
#include "brq_py/seismic.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

namespace sc = brq_analysis::seismic_check;

// Lower-cases first, so "DEPLA", "Delta" and "PHI" are accepted. The error quotes the lower-cased
// word, not the original.
sc::Quantity quantity_of(const std::string& word) {
  const std::string lower = brq_model::ascii_lower(word);
  if (lower == "displacement" || lower == "depla" || lower == "delta") return sc::Quantity::Displacement;
  if (lower == "curvature" || lower == "phi") return sc::Quantity::Curvature;
  throw TextError(brq_model::fmt("quantity must be 'displacement' or 'curvature' (got '{}')", lower));
}

// Flattens a demand into (mu, peak |response|, index of the peak step) for Python.
Ref demand(const sc::Demand& d) { return values::tuple(values::f64(d.mu), values::f64(d.peak.abs), values::u64(d.peak.step)); }

// The quantity word is parsed before the history is examined, so a bad word throws without
// computing anything.
Ref ductility_demand(const std::vector<double>& history, double yield_value, const std::string& quantity) {
  const sc::Quantity kind = quantity_of(quantity);
  return demand(sc::ductility_demand(history, yield_value, kind));
}
constexpr Method kDuctilityDemand{
    Sig{"ductility_demand", arg("history", convert::f64_list), f64("yield_value"), str("quantity", "displacement")},
    &ductility_demand,
    "`(mu, peak_abs, peak_step)`: the ductility demand of a response history, peak |response| over\n"
    "the yield datum; `quantity` \"displacement\" or \"curvature\"."};

// Fixes the quantity, so no word parsing or its error can occur.
Ref displacement_ductility_demand(const std::vector<double>& history, double delta_y) {
  return demand(sc::ductility_demand(history, delta_y, sc::Quantity::Displacement));
}
constexpr Method kDisplacementDuctilityDemand{
    Sig{"displacement_ductility_demand", arg("history", convert::f64_list), f64("delta_y")},
    &displacement_ductility_demand, "`ductility_demand` of a displacement history."};

Ref curvature_ductility_demand(const std::vector<double>& history, double phi_y) {
  return demand(sc::ductility_demand(history, phi_y, sc::Quantity::Curvature));
}
constexpr Method kCurvatureDuctilityDemand{
    Sig{"curvature_ductility_demand", arg("history", convert::f64_list), f64("phi_y")}, &curvature_ductility_demand,
    "`ductility_demand` of a curvature history."};

// Returns the sc::DuctilityCheck itself wrapped in a DuctilityCheck instance; the getters below
// read its fields.
Ref ductility_check(const std::vector<double>& history, double yield_value, double mu_capacity,
                    const std::string& quantity) {
  const sc::Quantity kind = quantity_of(quantity);
  return make_instance(ductility_check_class(), sc::ductility_check(history, yield_value, mu_capacity, kind));
}
constexpr Method kDuctilityCheck{
    Sig{"ductility_check", arg("history", convert::f64_list), f64("yield_value"), f64("mu_capacity"),
        str("quantity", "displacement")},
    &ductility_check, "The ductility demand against the capacity `mu_capacity` (never defaulted)."};

Ref residual_displacement(const std::vector<double>& history) {
  return values::f64(sc::residual_displacement(history));
}
constexpr Method kResidualDisplacement{Sig{"residual_displacement", arg("history", convert::f64_list)},
                                       &residual_displacement,
                                       "The residual displacement: the final sample of the history."};

Ref residual_displacement_check(const std::vector<double>& history, double delta_ra) {
  return make_instance(residual_check_class(), sc::residual_displacement_check(history, delta_ra));
}
constexpr Method kResidualDisplacementCheck{
    Sig{"residual_displacement_check", arg("history", convert::f64_list), f64("delta_ra")},
    &residual_displacement_check, "The residual displacement against the allowable `delta_ra`."};

// The tolerance rule is applied in sc::residual_displacement_settled; this wrapper only converts
// the two lists and the returned number.
Ref residual_displacement_settled(const std::vector<double>& disp, const std::vector<double>& vel, double tol) {
  return values::f64(sc::residual_displacement_settled(disp, vel, tol));
}
constexpr Method kResidualDisplacementSettled{
    Sig{"residual_displacement_settled", arg("disp", convert::f64_list), arg("vel", convert::f64_list),
        f64("tol", 0.02)},
    &residual_displacement_settled,
    "The residual displacement once the motion has died out: the final speed at most `tol` of the\n"
    "peak speed."};

Ref jra_note() { return values::text(sc::jra_note()); }
constexpr Method kJraNote{Sig{"jra_note"}, &jra_note, "The citation of the capacity rows."};

// Each ReportRow is wrapped as its own Python ReportRow instance, in the order the check produced
// them.
Ref rows(std::vector<brq_analysis::output::ReportRow> list) {
  return values::list_of(list, [](const brq_analysis::output::ReportRow& row) {
    return make_instance(report_row_class(), row);
  });
}

Ref d_mu(const sc::DuctilityCheck& c) { return values::f64(c.mu); }
// ok is the negation of the stored failed flag, not a comparison made again here.
Ref d_ok(const sc::DuctilityCheck& c) { return values::boolean(!c.failed); }
Ref d_margin(const sc::DuctilityCheck& c) { return values::f64(c.margin); }
Ref d_peak_abs(const sc::DuctilityCheck& c) { return values::f64(c.peak_abs); }
Ref d_peak_step(const sc::DuctilityCheck& c) { return values::u64(c.peak_step); }
Ref d_mu_capacity(const sc::DuctilityCheck& c) { return values::f64(c.mu_capacity); }
// The rows are built by the seismic_check module for the given entity name.
Ref d_report_rows(const sc::DuctilityCheck& c, const std::string& entity) {
  return rows(sc::ductility_check_rows(c, entity));
}
constexpr Method kDuctilityRows{Sig{"report_rows", str("entity")}, &d_report_rows,
                                "The demand and capacity rows of the calculation note for `entity`."};

ClassSpec ductility_check_spec() {
  using C = sc::DuctilityCheck;
  return {.name = "DuctilityCheck",
          .doc = "A ductility check (`brasquel.DuctilityCheck`): demand mu against the capacity mu_a.",
          .methods = {reader<C, kDuctilityRows>()},
          .getters = {property<C, d_mu>("mu", "The demand mu = peak |response| / yield."),
                      property<C, d_ok>("ok", "True when mu_a >= mu."),
                      property<C, d_margin>("margin", "1 - mu/mu_a."),
                      property<C, d_peak_abs>("peak_abs", "The peak |response|."),
                      property<C, d_peak_step>("peak_step", "The first step of the peak."),
                      property<C, d_mu_capacity>("mu_capacity", "The capacity mu_a.")}};
}

Ref r_residual(const sc::ResidualCheck& c) { return values::f64(c.residual); }
Ref r_allowable(const sc::ResidualCheck& c) { return values::f64(c.allowable); }
Ref r_margin(const sc::ResidualCheck& c) { return values::f64(c.margin); }
// Like d_ok, this reads the stored failed flag rather than comparing residual and allowable here.
Ref r_ok(const sc::ResidualCheck& c) { return values::boolean(!c.failed); }
// The unit is passed through to the row builder as text; no value is converted.
Ref r_report_rows(const sc::ResidualCheck& c, const std::string& entity, const std::string& unit) {
  return rows(sc::residual_check_rows(c, entity, unit));
}
constexpr Method kResidualRows{Sig{"report_rows", str("entity"), str("unit")}, &r_report_rows,
                               "The residual and allowable rows of the calculation note for `entity`."};

ClassSpec residual_check_spec() {
  using C = sc::ResidualCheck;
  return {.name = "ResidualCheck",
          .doc = "A residual-displacement check (`brasquel.ResidualCheck`): delta_R against delta_Ra.",
          .methods = {reader<C, kResidualRows>()},
          .getters = {property<C, r_residual>("residual", "The residual displacement delta_R."),
                      property<C, r_allowable>("allowable", "The allowable delta_Ra."),
                      property<C, r_margin>("margin", "1 - |delta_R|/delta_Ra."),
                      property<C, r_ok>("ok", "True when delta_Ra >= |delta_R|.")}};
}

}  // namespace

// Both classes bind the analysis structs directly. That pairing is what lets ductility_check and
// residual_displacement_check hand their results to make_instance unchanged.
ClassDef& ductility_check_class() { return class_def<sc::DuctilityCheck, ductility_check_spec>(); }
ClassDef& residual_check_class() { return class_def<sc::ResidualCheck, residual_check_spec>(); }

PyMethodDef* jra_note_function() { return function_def<kJraNote>(); }
PyMethodDef* ductility_demand_function() { return function_def<kDuctilityDemand>(); }
PyMethodDef* displacement_ductility_demand_function() { return function_def<kDisplacementDuctilityDemand>(); }
PyMethodDef* curvature_ductility_demand_function() { return function_def<kCurvatureDuctilityDemand>(); }
PyMethodDef* residual_displacement_function() { return function_def<kResidualDisplacement>(); }
PyMethodDef* residual_displacement_settled_function() { return function_def<kResidualDisplacementSettled>(); }
PyMethodDef* ductility_check_function() { return function_def<kDuctilityCheck>(); }
PyMethodDef* residual_displacement_check_function() { return function_def<kResidualDisplacementCheck>(); }

}  // namespace brasquel
