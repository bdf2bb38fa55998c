// The calculation note: rows that state a quantity, its value and unit, the entity it was read
// from and, when the caller holds them, a clause citation and a verdict with its margin. Nothing
// here invents a check or a clause. Both renders are byte-stable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brq_analysis::output {

enum class Verdict : std::uint8_t { Pass, Fail };

struct ReportRow {
  std::string quantity;
  double value = 0.0;
  std::string unit;    // may be empty
  std::string entity;  // may be empty
  std::optional<std::string> citation;  // verbatim, as supplied
  std::optional<Verdict> verdict;
  double margin = 0.0;  // goes with the verdict; 0.0 without one

  // A row without citation and verdict.
  static ReportRow quantity_row(std::string quantity, std::string unit, std::string entity,
                                double value);

  friend bool operator==(const ReportRow&, const ReportRow&) = default;
};

struct Section {
  std::string title;
  std::vector<ReportRow> rows;
  friend bool operator==(const Section&, const Section&) = default;
};

struct Report {
  std::string title;
  std::vector<Section> sections;

  // One line per row: "  quantity = value unit  [entity]  (citation)  -> verdict".
  std::string render_text() const;
  // One five-column table per section. "|", backslashes before it and line breaks inside a cell
  // are escaped, so a cell can never split or end its row.
  std::string render_markdown() const;

  friend bool operator==(const Report&, const Report&) = default;
};

// The citation guard: returns `held` unchanged, or throws the refused-citation OutputError for
// `code` when no held text is given or it is only white space (Unicode white space).
std::string require_citation(std::string_view code, const std::optional<std::string>& held);

}  // namespace brq_analysis::output
