// `ShearLimitCheck`: the outcome of one serviceability shear check, and its report row.
#include <string>

#include "brq_analysis/output/report.hpp"
#include "brq_py/prestress.hpp"
#include "brq_py/report.hpp"
#include "py_values.hpp"

namespace brasquel {

namespace {

using brq_analysis::output::ReportRow;
using brq_analysis::output::Verdict;

// An empty admissible value, outside the check's domain, reaches Python as None.
Ref tau_admissible(const PyShearLimitCheck& self) { return values::opt_f64(self.tau_admissible); }
Ref tau(const PyShearLimitCheck& self) { return values::f64(self.tau); }
Ref delta_tau(const PyShearLimitCheck& self) { return values::f64(self.delta_tau); }
Ref passed(const PyShearLimitCheck& self) { return values::boolean(self.passed); }

Ref report_row(const PyShearLimitCheck& self, std::string entity, std::string unit) {
  ReportRow row = ReportRow::quantity_row("delta_tau (BPEL ELS adm. shear)", std::move(unit),
                                          std::move(entity), self.delta_tau);
  row.citation = "BPEL 91 art. 7.2.2";
  // The verdict copies the stored passed flag and is not derived from the sign of delta_tau.
  row.verdict = self.passed ? Verdict::Pass : Verdict::Fail;
  row.margin = self.delta_tau;
  return make_instance(report_row_class(), std::move(row));
}
// The unit defaults to "MPa" and only labels the row; delta_tau is written as stored, with no
// conversion.
constexpr Method kReportRow{Sig{"report_row", str("entity"), str("unit", "MPa")}, &report_row,
                            "The check as a calculation-note row (`ReportRow`)."};

ClassSpec check_spec() {
  return {.name = "ShearLimitCheck",
          .doc = "Outcome of a BPEL serviceability shear check (`brasquel.ShearLimitCheck`).",
          .methods = {reader<PyShearLimitCheck, kReportRow>()},
          .getters = {property<PyShearLimitCheck, tau_admissible>(
                          "tau_admissible", "Admissible shear, or None outside the domain."),
                      property<PyShearLimitCheck, tau>("tau", "The checked tangent stress."),
                      property<PyShearLimitCheck, delta_tau>(
                          "delta_tau", "Margin to the limit (-1e40 outside the domain)."),
                      property<PyShearLimitCheck, passed>("passed", "Whether the check passes.")}};
}

}  // namespace

ClassDef& shear_limit_check_class() { return class_def<PyShearLimitCheck, check_spec>(); }

}  // namespace brasquel
