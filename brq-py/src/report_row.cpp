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

// Provides the Python `ReportRow` class. The constructor builds the row through
// `ReportRow::quantity_row` from the quantity, unit, entity and value. It then attaches the
// citation as given. It also attaches a verdict and a margin, but only when a verdict word is
// supplied. `verdict_from_word` turns that word into a `Verdict` and throws a `WordError` for any
// other word.
Verdict verdict_from_word(const std::string& word) {
  const std::string lower = brq_model::ascii_lower(word);
  // Words are matched exactly after ASCII lowering, so "PASS" and "Ok" both give `Pass`. "not ok"
  // needs exactly one space between the words.
  if (lower == "pass" || lower == "ok") return Verdict::Pass;
  if (lower == "fail" || lower == "no" || lower == "notok" || lower == "not ok") {
    return Verdict::Fail;
  }
  // The message quotes the lowered word, so "Maybe" is reported as 'maybe'.
  throw brq_model::WordError(brq_model::fmt("verdict must be 'pass'/'ok' or 'fail' (got '{}')", lower));
}

ReportRow make_row(std::string quantity, double value, std::string unit, std::string entity,
                   std::optional<std::string> citation, const std::optional<std::string>& verdict,
                   double margin) {
  // Argument order differs between the two calls: Python passes the value second, while
  // `quantity_row` takes it last, after unit and entity.
  ReportRow row =
      ReportRow::quantity_row(std::move(quantity), std::move(unit), std::move(entity), value);
  row.citation = std::move(citation);
  // With no verdict, the margin argument is ignored, so `margin=3.0` alone leaves the row's margin
  // at whatever `quantity_row` set.
  if (verdict) {
    row.verdict = verdict_from_word(*verdict);
    row.margin = margin;  // a margin only goes with a held verdict
  }
  return row;
}
constexpr Method kReportRowNew{
    Sig{"ReportRow", str("quantity"), f64("value"), str("unit", ""), str("entity", ""),
        opt_str("citation"), opt_str("verdict"), f64("margin", 0.0)},
    &make_row};

ClassSpec row_spec() {
  return {.name = "ReportRow",
          .doc = "One provenance-carrying report row (`brasquel.ReportRow`): a quantity + value + unit + the model\n"
                 "entity it came from, plus an optional **verbatim held** clause citation and an optional held\n"
                 "pass/fail (verdict, margin). v1 never mints a clause \u2014 a citation is the text you supply.",
          .init = constructor<ReportRow, kReportRowNew>()};
}

}  // namespace

ClassDef& report_row_class() { return class_def<ReportRow, row_spec>(); }

}  // namespace brasquel
