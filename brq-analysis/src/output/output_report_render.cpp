// Text and markdown renders of the calculation note.
#include "brq_analysis/output/fmt_f64.hpp"
#include "brq_analysis/output/report.hpp"

#include "brq_model/number_text.hpp"

namespace brq_analysis::output {

using brq_model::fmt;

namespace {

// An empty unit leaves the bare number, so a dimensionless 2.5 prints as "2.5" rather than "2.5 "
// with a trailing space.
std::string value_text(const ReportRow& row) {
  return row.unit.empty() ? fmt_f64(row.value) : fmt("{} {}", fmt_f64(row.value), row.unit);
}

// Any verdict other than Pass prints as NOT OK. The margin is always shown, formatted like the
// values.
std::string verdict_text(Verdict verdict, double margin) {
  return fmt("{} (margin {})", verdict == Verdict::Pass ? "OK" : "NOT OK", fmt_f64(margin));
}

// A markdown table cell must stay on its row and inside its column: "|" becomes "\|" (with any
// backslashes right before it doubled, so they cannot cancel the escape) and each line break
// becomes "<br>".
std::string markdown_cell(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Backslashes are held back until the next character decides whether they are doubled (before
  // '|') or copied as they are. For example, a\|b becomes a\\\|b, which markdown reads as an
  // escaped backslash followed by an escaped pipe.
  std::size_t pending_backslashes = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      ++pending_backslashes;
      continue;
    }
    if (c == '|') {
      out.append(2 * pending_backslashes, '\\');
      out += "\\|";
    } else {
      out.append(pending_backslashes, '\\');
      if (c == '\r') {
        // A CR LF pair yields a single <br>, not two. A lone CR also becomes <br>.
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        out += "<br>";
      } else if (c == '\n') {
        out += "<br>";
      } else {
        out += c;
      }
    }
    pending_backslashes = 0;
  }
  // Backslashes at the very end have no '|' after them, so they are copied unchanged.
  out.append(pending_backslashes, '\\');
  return out;
}

}  // namespace

ReportRow ReportRow::quantity_row(std::string quantity, std::string unit, std::string entity,
                                  double value) {
  ReportRow row;
  row.quantity = std::move(quantity);
  row.value = value;
  row.unit = std::move(unit);
  row.entity = std::move(entity);
  return row;
}

std::string Report::render_text() const {
  std::string out = fmt("===== {} =====\n", title);
  for (const auto& section : sections) {
    out += fmt("\n## {}\n", section.title);
    for (const auto& row : section.rows) {
      // Each row prints as "  quantity = value  [entity]", followed by the citation in parentheses
      // and "-> verdict" only when those optionals are set.
      out += fmt("  {} = {}  [{}]", row.quantity, value_text(row), row.entity);
      if (row.citation) out += fmt("  ({})", *row.citation);
      if (row.verdict) out += fmt("  -> {}", verdict_text(*row.verdict, row.margin));
      out += '\n';
    }
  }
  return out;
}

std::string Report::render_markdown() const {
  std::string out = fmt("# {}\n", title);
  for (const auto& section : sections) {
    out += fmt("\n## {}\n\n", section.title);
    // Each section repeats the header, so every table stands on its own under its heading.
    out += "| Quantity | Value | Entity | Clause | Verdict |\n";
    out += "|---|---|---|---|---|\n";
    for (const auto& row : section.rows) {
      // "-" fills the cell when the row has no citation or no verdict. The citation text is
      // escaped, because it is free text.
      const std::string clause = row.citation ? markdown_cell(*row.citation) : "-";
      const std::string verdict = row.verdict ? verdict_text(*row.verdict, row.margin) : "-";
      out += fmt("| {} | {} | {} | {} | {} |\n", markdown_cell(row.quantity),
                 markdown_cell(value_text(row)), markdown_cell(row.entity), clause, verdict);
    }
  }
  return out;
}

}  // namespace brq_analysis::output
