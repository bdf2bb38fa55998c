/*
 * Checks the report renderers byte for byte. `ReportRow` values are built through `quantity_row`
 * and then get an optional citation, verdict and margin. A `Report` holds a title and its sections
 * in insertion order, and renders each row as a text line or as a markdown table line. The
 * markdown tests escape pipes and backslashes and turn line breaks into `<br>`, and a counter
 * confirms each table line still has exactly six delimiters. `require_citation` returns held
 * clause text unchanged and throws `OutputError` when the text is absent, empty or only
 * whitespace.
 */
#include "brq_analysis/output/output_error.hpp"
#include "brq_analysis/output/report.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace brq_analysis::output;

// Markdown header written after each section heading, including a section with no rows.
const std::string kMdHeader = "| Quantity | Value | Entity | Clause | Verdict |\n|---|---|---|---|---|\n";

// Builds a row through quantity_row and then sets the optional fields, so one call can describe
// any combination of unit, entity, citation, verdict and margin.
ReportRow row(std::string quantity, double value, std::string unit = "", std::string entity = "",
              std::optional<std::string> citation = std::nullopt,
              std::optional<Verdict> verdict = std::nullopt, double margin = 0.0) {
  ReportRow r = ReportRow::quantity_row(std::move(quantity), std::move(unit), std::move(entity),
                                        value);
  r.citation = std::move(citation);
  r.verdict = verdict;
  r.margin = margin;
  return r;
}

// A report titled Note with one section, Checks, holding the given rows.
Report one_section(std::vector<ReportRow> rows) { return {"Note", {{"Checks", std::move(rows)}}}; }

TEST(ReportRow, QuantityRowHoldsNoCitationNorVerdict) {
  const ReportRow r = ReportRow::quantity_row("fck", "MPa", "material 2", 35.0);
  EXPECT_EQ(r.quantity, "fck");
  EXPECT_EQ(r.unit, "MPa");
  EXPECT_EQ(r.entity, "material 2");
  EXPECT_EQ(r.value, 35.0);
  EXPECT_FALSE(r.citation.has_value());
  EXPECT_FALSE(r.verdict.has_value());
  EXPECT_EQ(r.margin, 0.0);
}

TEST(ReportRender, ByteExactTextAndMarkdown) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    Report report;
    std::string text;
    std::string markdown;
  };
  // Text lines read "  q = value unit  [entity]  (citation)  -> verdict"; markdown writes '-' for
  // an absent citation or verdict, but an empty citation is present and yields an empty cell.
  const Case cases[] = {
      {"no sections", {"Deck girder", {}}, "===== Deck girder =====\n", "# Deck girder\n"},
      {"section without rows",
       {"T", {{"Empty", {}}}},
       "===== T =====\n\n## Empty\n",
       "# T\n\n## Empty\n\n" + kMdHeader},
      {"unit and entity",
       one_section({row("N_Ed", 12.5, "kN", "bar 3")}),
       "===== Note =====\n\n## Checks\n  N_Ed = 12.5 kN  [bar 3]\n",
       "# Note\n\n## Checks\n\n" + kMdHeader + "| N_Ed | 12.5 kN | bar 3 | - | - |\n"},
      {"no unit, no entity",
       one_section({row("ratio", 12.5)}),
       "===== Note =====\n\n## Checks\n  ratio = 12.5  []\n",
       "# Note\n\n## Checks\n\n" + kMdHeader + "| ratio | 12.5 |  | - | - |\n"},
      {"empty citation is present",
       one_section({row("w", 3.0, "", "node 4", "")}),
       "===== Note =====\n\n## Checks\n  w = 3.0  [node 4]  ()\n",
       "# Note\n\n## Checks\n\n" + kMdHeader + "| w | 3.0 | node 4 |  | - |\n"},
      {"failed verdict with citation",
       one_section({row("u", 1.0, "mm", "node 2", "EN 1992-1-1 7.4.1", Verdict::Fail, -0.25)}),
       "===== Note =====\n\n## Checks\n"
       "  u = 1.0 mm  [node 2]  (EN 1992-1-1 7.4.1)  -> NOT OK (margin -0.25)\n",
       "# Note\n\n## Checks\n\n" + kMdHeader +
           "| u | 1.0 mm | node 2 | EN 1992-1-1 7.4.1 | NOT OK (margin -0.25) |\n"},
      {"passed verdict without citation",
       one_section({row("sigma", 0.5, "", "bar 1", std::nullopt, Verdict::Pass, 0.0)}),
       "===== Note =====\n\n## Checks\n  sigma = 0.5  [bar 1]  -> OK (margin 0.0)\n",
       "# Note\n\n## Checks\n\n" + kMdHeader + "| sigma | 0.5 | bar 1 | - | OK (margin 0.0) |\n"},
      {"value texts",
       one_section({row("a", 3.0), row("b", 1e-7), row("c", nan), row("d", -inf, "m")}),
       "===== Note =====\n\n## Checks\n  a = 3.0  []\n  b = 0.0  []\n  c = NaN  []\n"
       "  d = -inf m  []\n",
       "# Note\n\n## Checks\n\n" + kMdHeader +
           "| a | 3.0 |  | - | - |\n| b | 0.0 |  | - | - |\n| c | NaN |  | - | - |\n"
           "| d | -inf m |  | - | - |\n"},
      {"sections and rows in insertion order",
       {"R", {{"S2", {row("z", 1.0)}}, {"S1", {row("y", 2.0), row("x", 3.0)}}}},
       "===== R =====\n\n## S2\n  z = 1.0  []\n\n## S1\n  y = 2.0  []\n  x = 3.0  []\n",
       "# R\n\n## S2\n\n" + kMdHeader + "| z | 1.0 |  | - | - |\n\n## S1\n\n" + kMdHeader +
           "| y | 2.0 |  | - | - |\n| x | 3.0 |  | - | - |\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.report.render_text(), c.text) << c.what;
    EXPECT_EQ(c.report.render_markdown(), c.markdown) << c.what;
  }
}

// Cell delimiters of one markdown table line: pipes not escaped by an odd run of backslashes.
std::size_t delimiters(const std::string& line) {
  std::size_t count = 0;
  std::size_t backslashes = 0;
  for (char c : line) {
    if (c == '|' && backslashes % 2 == 0) ++count;
    backslashes = c == '\\' ? backslashes + 1 : 0;
  }
  return count;
}

TEST(ReportMarkdown, CellTextsCannotBreakTheTable) {
  struct Case {
    const char* text;
    const char* cell;
  };
  // Backslashes before a pipe are doubled and the pipe gets its own escape, so the run before it
  // stays odd; CR, LF and CRLF each become one <br>, and other backslashes stay as they are.
  const Case cases[] = {
      {"a|b", "a\\|b"},
      {"|", "\\|"},
      {"line 1\nline 2", "line 1<br>line 2"},
      {"crlf\r\nend", "crlf<br>end"},
      {"cr\rend", "cr<br>end"},
      {"a\\|b", "a\\\\\\|b"},  // an escaped pipe in the text stays a pipe, not a delimiter
      {"a\\\\|b", "a\\\\\\\\\\|b"},
      {"trailing\\", "trailing\\"},
      {"back\\slash", "back\\slash"},
      {"plain", "plain"},
  };
  for (const auto& c : cases) {
    // The same text goes into quantity, unit, entity and citation, so every text cell is escaped
    // the same way.
    const Report report = one_section({row(c.text, 1.0, c.text, c.text, c.text)});
    const std::string md = report.render_markdown();
    const std::string expected_row = std::string("| ") + c.cell + " | 1.0 " + c.cell + " | " +
                                     c.cell + " | " + c.cell + " | - |\n";
    EXPECT_EQ(md, "# Note\n\n## Checks\n\n" + kMdHeader + expected_row) << c.text;
    // Finds the newline before the final one, which starts the last table line.
    const std::string last_line = md.substr(md.rfind('\n', md.size() - 2) + 1);
    // Five columns give six unescaped pipes, whatever the cell texts hold.
    EXPECT_EQ(delimiters(last_line), 6u) << c.text;
  }
}

TEST(ReportText, KeepsCellTextsVerbatim) {
  // Text rendering escapes nothing: pipes, backslashes and the line feed in the unit are written
  // as given.
  const Report report = one_section({row("a|b", 2.0, "k\nN", "bar|1", "c\\|d")});
  EXPECT_EQ(report.render_text(),
            "===== Note =====\n\n## Checks\n  a|b = 2.0 k\nN  [bar|1]  (c\\|d)\n");
}

TEST(CitationGuard, ReturnsHeldTextOrRefuses) {
  const std::string refusal =
      "REPORT: refusing to cite 'X' \u2014 no held clause text was supplied (v1 presents held "
      "citations only; it does not mint clause numbers)";
  struct Case {
    const char* what;
    std::optional<std::string> held;
    bool refused;
  };
  // Held text with any non-space character is returned untouched, spaces included; malformed or
  // truncated UTF-8 bytes count as content, while only ASCII and Unicode spaces (no-break,
  // ideographic, em, next line, line separator) count as blank.
  const Case cases[] = {
      {"surrounding spaces kept", "  EN 1990 6.4.3 ", false},
      {"plain", "6.2.2(1)", false},
      {"no-break space before text", "\u00A0x", false},
      {"malformed byte counts as content", "\xFF", false},
      {"truncated sequence counts as content", " \xE3\x80", false},
      {"absent", std::nullopt, true},
      {"empty", "", true},
      {"three spaces", "   ", true},
      {"tabs and line feeds", "\t\n\r\v\f", true},
      {"no-break space", "\u00A0", true},
      {"ideographic space and em space", "\u3000\u2003 ", true},
      {"next line and line separator", "\u0085\u2028", true},
  };
  for (const auto& c : cases) {
    if (c.refused) {
      try {
        require_citation("X", c.held);
        // Reaching this line means require_citation returned when it should have thrown.
        ADD_FAILURE() << c.what << ": not refused";
      } catch (const OutputError& e) {
        EXPECT_EQ(e.what(), refusal) << c.what;
        EXPECT_EQ(e.kind(), OutputError::Kind::RefusedCitation);
      }
    } else {
      EXPECT_EQ(require_citation("X", c.held), *c.held) << c.what;
    }
  }
}

}  // namespace
