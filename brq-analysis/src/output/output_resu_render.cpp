// Fixed-width text of a RESU table: 12-byte entity column, 16-byte value columns.
#include "brq_analysis/output/fmt_f64.hpp"
#include "brq_analysis/output/resu_table.hpp"

#include "brq_model/number_text.hpp"

namespace brq_analysis::output {

namespace {
// pad_left right-aligns text to these widths. Text at or beyond the width still gets one leading
// space, so adjacent columns never fuse, but that row then loses its alignment.
constexpr std::size_t kLabelWidth = 12;
constexpr std::size_t kValueWidth = 16;
}  // namespace

std::string_view keyword_name(ResuKeyword keyword) {
  switch (keyword) {
    case ResuKeyword::Depla: return "DEPLA";
    case ResuKeyword::Contr: return "CONTR";
    case ResuKeyword::Contrg: return "CONTRG";
    case ResuKeyword::Press: return "PRESS";
  }
  // This line is reached only for a value outside the four enumerators.
  return "?";
}

std::string ResuTable::render() const {
  // The output is a header line, then an "entity" heading row, then one line per row. For example,
  // the label "bar 7" (5 characters) gets 7 leading spaces.
  std::string out = brq_model::fmt("# RESU {} (case {})\n", keyword_name(keyword), case_index);
  out += pad_left("entity", kLabelWidth);
  for (const auto& column : columns) out += pad_left(column, kValueWidth);
  out += '\n';
  for (const auto& row : rows) {
    out += pad_left(row.label, kLabelWidth);
    for (double value : row.values) out += pad_left(fmt_f64(value), kValueWidth);
    out += '\n';
  }
  return out;
}

}  // namespace brq_analysis::output
