// Fixed-width text of a result table.
#include "brq_output/render.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "brq_model/number_text.hpp"

namespace brq_output::render {

namespace {

std::string integer_text(double x) {
  if (std::isnan(x)) return "0";
  constexpr double kTop = 9223372036854775808.0;  // 2^63
  const double r = std::round(x);  // halves away from zero
  if (r >= kTop) return std::to_string(std::numeric_limits<std::int64_t>::max());
  if (r < -kTop) return std::to_string(std::numeric_limits<std::int64_t>::min());
  return std::to_string(static_cast<std::int64_t>(r));
}

std::string cell_text(const Cell& cell, NumberFormat format) {
  if (const auto* s = std::get_if<std::string>(&cell.value)) return *s;
  const auto* x = std::get_if<double>(&cell.value);
  if (!x) return "-";
  return format_number(*x, format);
}

void append_padded(std::string& line, const std::string& text, std::size_t width) {
  if (text.size() < width) line.append(width - text.size(), ' ');
  line += text;
}

}  // namespace

std::string format_number(double x, NumberFormat format) {
  if (x == 0.0) x = 0.0;  // -0 prints as +0
  return format.kind == NumberFormat::Kind::Int ? integer_text(x) : brq_model::num_exp(x, std::max(format.precision, 0));
}

std::string render(const Table& table) {
  std::string out;
  if (!table.title.empty()) {
    out += table.title;
    out += '\n';
  }
  for (std::size_t j = 0; j < table.columns.size(); ++j) {
    if (j > 0) out += ' ';
    append_padded(out, table.columns[j].header, table.columns[j].width);
  }
  out += '\n';
  const Cell empty;
  for (const auto& row : table.rows) {
    for (std::size_t j = 0; j < table.columns.size(); ++j) {
      if (j > 0) out += ' ';
      const Cell& cell = j < row.size() ? row[j] : empty;
      append_padded(out, cell_text(cell, table.columns[j].format), table.columns[j].width);
    }
    out += '\n';
  }
  return out;
}

std::string Table::render() const { return render::render(*this); }

std::optional<std::string> non_finite_cell(const Table& table) {
  for (const auto& row : table.rows)
    for (std::size_t j = 0; j < table.columns.size() && j < row.size(); ++j) {
      const auto* x = std::get_if<double>(&row[j].value);
      if (!x || std::isfinite(*x)) continue;
      const std::string key = row.empty() || j == 0 ? "" : cell_text(row[0], table.columns[0].format) + " ";
      return key + table.columns[j].header;
    }
  return std::nullopt;
}

}  // namespace brq_output::render
