// `ReportRow`: one row of the calculation note, with an optional held citation and verdict.
#include <optional>
#include <string>

#include "brq_model/number_text.hpp"
#include "brq_py/report.hpp"
#include "brq_py/words.hpp"

namespace brasquel {

namespace {

using brq_analysis::output::ReportRow;
using brq_analysis::output::Verdict;

Verdict verdict_from_word(const std::string& word) {
  const std::string lower = ascii_lower(word);
  if (lower == "pass" || lower == "ok") return Verdict::Pass;
  if (lower == "fail" || lower == "no" || lower == "notok" || lower == "not ok") {
    return Verdict::Fail;
  }
  throw WordError(brq_model::fmt("verdict must be 'pass'/'ok' or 'fail' (got '{}')", lower));
}

constexpr Signature kReportRowNew{
    "ReportRow",
    {req("quantity"), req("value"), opt("unit", "\"\""), opt("entity", "\"\""),
     opt("citation", "None"), opt("verdict", "None"), opt("margin", "0.0")}};

ReportRow make_row(const Args& a) {
  std::string quantity = a.str(0);
  const double value = a.f64(1);
  std::string unit = a.str_or(2, "");
  std::string entity = a.str_or(3, "");
  std::optional<std::string> citation = a.opt_str(4);
  std::optional<std::string> verdict = a.opt_str(5);
  const double margin = a.f64_or(6, 0.0);

  ReportRow row =
      ReportRow::quantity_row(std::move(quantity), std::move(unit), std::move(entity), value);
  row.citation = std::move(citation);
  if (verdict) {
    row.verdict = verdict_from_word(*verdict);
    row.margin = margin;  // a margin only goes with a held verdict
  }
  return row;
}

constexpr const char* kReportRowDoc =
    "One provenance-carrying report row (`brasquel.ReportRow`): a quantity + value + unit + the model\n"
    "entity it came from, plus an optional **verbatim held** clause citation and an optional held\n"
    "pass/fail (verdict, margin). v1 never mints a clause \u2014 a citation is the text you supply.";

void describe_row(std::vector<PyType_Slot>& slots, PyType_Spec& spec) {
  describe_box<ReportRow>(slots, spec, make_doc(kReportRowNew, kReportRowDoc, false));
  spec.flags &= ~static_cast<unsigned int>(Py_TPFLAGS_DISALLOW_INSTANTIATION);
  slots.push_back(
      {Py_tp_new, reinterpret_cast<void*>(&constructor<ReportRow, make_row, kReportRowNew>)});
}

}  // namespace

ClassDef& report_row_class() {
  static ClassDef def{"ReportRow", false, &describe_row};
  return def;
}

}  // namespace brasquel
